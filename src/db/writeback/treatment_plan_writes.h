#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/writes/write_back_services.h"
#include "tanden/model/enumerations.h"

// Treatment plans (TERAPIPLAN), their therapies (TPTERAPI) and visits
// (TPTILLFALLE): what was sent and FK's verdicts. All on database2, in the
// caller's transaction; errors reach the caller. Amount texts are read with
// "." as decimal separator; one that is no amount throws
// std::invalid_argument before anything is written.
namespace vardbro {

// What one validation writes on a treatment plan. Each call says every
// value: nothing is carried over from an earlier call.
struct PlanUpdate {
  int32_t terapiplannr = 0;
  int32_t fklopnr = 0;
  // FK's amount, "." as decimal separator; empty writes NULL (FK gave none).
  std::string claimAmount{};
  // SENASTEGODKAND := today when approved, else NULL.
  bool approvedToday = false;
  // FHPFLAGG := this when given ("" clears it); not given leaves the flag.
  std::optional<std::string> fhpFlag{};
};

// The plan's FKLOPNR, CLAIMAMOUNT, SENASTEGODKAND and FHPFLAGG (the practice
// applications call it UpdateTerapiplan_Init + UpdateTerapiplan_ExecSql).
// An amount that is no amount throws before anything is written.
void UpdatePlan(const WriteBackServices& writeBack, const PlanUpdate& update);

// FKGODKAND := "T" or "F" on one therapy of the plan.
void SetPlanTherapyApproval(const WriteBackServices& writeBack, int32_t planNumber, bool approved,
                            int32_t therapyNumber);
// Every therapy number of the list approved, in list order. A text that is no
// number throws before any therapy is written.
void ApprovePlanTherapies(const WriteBackServices& writeBack, int32_t planNumber,
                          const std::vector<std::string>& therapyNumbers);
// ITEMID := the item-id the therapy got in the request.
void SetPlanTherapyItemId(const WriteBackServices& writeBack, int32_t itemId, int32_t therapyNumber);
// FK's verdict on the therapy with that item-id: FKGODKAND and STATUS :=
// PAItemStatusLetter(itemStatus); REIMBURSMENTCOMMENT := the comment for a
// denied item (D), otherwise "".
void WritePlanTherapyVerdict(const WriteBackServices& writeBack, int32_t planNumber, std::string_view itemIdText,
                             tanden::PAClaimItemStatusType itemStatus, std::string_view comment);

// The visit was sent: FKLOPNR, SKICKATDATUM := today.
void MarkVisitSent(const WriteBackServices& writeBack, int32_t journalRow, int32_t visitNumber, int32_t planNumber);
// FK's answer for the visit: claimamount (NULL when FK gave none),
// fkgodkand "T"/"F", svarsdatum := today.
void WriteVisitAnswer(const WriteBackServices& writeBack, int32_t journalRow, int32_t visitNumber,
                      std::string_view claimAmount, bool fkApproved);

}  // namespace vardbro
