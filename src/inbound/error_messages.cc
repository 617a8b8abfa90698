#include "inbound/error_messages.h"

#include <string>

#include "db/journal/basket_lookups.h"
#include "db/writeback/rejection_writes.h"
#include "inbound/answer_codes.h"
#include "inbound/journal_answer.h"
#include "operations/request/result_texts.h"
#include "settlement/claim_settlement.h"

namespace vardbro {

namespace {

// A basket rejected with this code may be submitted again.
constexpr std::string_view kSendAgain = "002";

constexpr JournalAnswerCodes kErrorCodes{.quickReceived = kQuickErrorMessage, .quickFailed = 0, .processed = 0};

}  // namespace

void ProcessErrorMessage(AnswerScope& scope, const tanden::ErrorMessageType* answer) {
  if (answer == nullptr) return;
  DataModule& dm = scope.dm;
  scope.run.counters.errors++;
  const std::string texts = ErrorTextList(answer->error);
  const std::string details = ErrorDetailList(answer->error);
  scope.MatchCommandRequest(answer->request_id);
  ApplyJournalAnswer(scope, answer->request_id, kErrorCodes, "Error in Process_ErrorMessage: ", [&](int32_t journal) {
    if (journal == 0) {
      dm.LogError("Missing requestID in FK: " + answer->request_id + ", Error: " + texts + details, "GeneralError_");
      return;
    }
    const bool basket = KundkorgExists_RequestId(dm, answer->request_id);
    if (basket) M_Kundkorg_Update_AfterGetSubFromFK_2b(dm.WriteBack(), dm.Bookkeeping(), journal, "F", "", "", "");
    Attachments_MarkRejected(dm.WriteBack(), answer->request_id);
    PatfhpStb_MarkRejected(dm.WriteBack(), journal, texts);
    Patfhp_MarkRejected(dm.WriteBack(), journal);
    scope.NoteResultText(answer->request_id, "ERROR:" + texts);
    scope.PostAndCloseJournal(texts, texts + details);
    if (basket && !answer->error.empty() && answer->error.front().error_code == kSendAgain) {
      Kundkorg_MarkNotSent(dm.WriteBack(), journal);
    }
  });
}

}  // namespace vardbro
