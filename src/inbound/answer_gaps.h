#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/data_module.h"
#include "tanden/model/message_reader.h"

// What FK left out of an answer it delivered. Such an answer is applied as far
// as it goes (FK sends it only once); what it lacked is reported once, when
// it arrives, and goes with the answer into FKSVAR and its journal row.
namespace vardbro {

// The file-log prefix under which an incomplete answer is reported.
inline constexpr std::string_view kIncompleteAnswerLog = "FKAnswerIncomplete_";

// The gaps that concern one part of a GetMessage answer: those inside its
// slot and those of the answer element around it, as one text
// ("missing required element "claim-amount" in
// FK.TV.GetMessageResponse/PaymentSpecificationResponse.v2/reimbursed-claim[2]; …",
// the first twenty, then how many more); empty when the part is whole.
std::string GapsOfPart(const tanden::ReadingGaps& gaps, std::string_view slotName);

// The journal row's status text for an answer with those gaps; empty for none.
std::string IncompleteAnswerStatus(std::string_view gaps);

// Reports under kIncompleteAnswerLog: "Incomplete answer from FK: " + the
// slot, its request-id and the FKSVAR number it is kept as, then the gaps.
void ReportIncompleteAnswer(DataModule& dm, std::string_view slotName, std::string_view requestId, int32_t keptAs,
                            std::string_view gaps);

}  // namespace vardbro
