/*
 * Writes FK's pre-assessment and special-dental-care decisions back to the journal's form. The V3
 * and V4 claim answers both go through ProcessPreAssessment. Each claim answer and each STB answer
 * is handed to ApplyJournalAnswer with its code set and a lambda that receives the journal number.
 * The claim lambda writes the form answer, each plan treatment's verdict and the journal's result
 * text. The STB lambda writes the application's decision.
 */
#include "inbound/pre_assessment_responses.h"

#include <string>

#include "db/writeback/pre_assessment_writes.h"
#include "db/writeback/treatment_plan_writes.h"
#include "inbound/answer_codes.h"
#include "inbound/journal_answer.h"
#include "operations/request/result_texts.h"
#include "tanden/model/status_letters.h"

namespace vardbro {

namespace {

// Both versions report under the one name operators know.
constexpr std::string_view kReport = "Error in Process_PreAssessmentClaimResponse_v2: ";

// The two code sets differ only in quickReceived; a failed quick request and a processed journal
// use the same codes for both.
constexpr JournalAnswerCodes kPreAssessmentCodes{.quickReceived = kQuickPreAssessmentReceived,
                                                 .quickFailed = kQuickPreAssessmentFailed,
                                                 .processed = kPreAssessmentProcessed};
constexpr JournalAnswerCodes kStbCodes{.quickReceived = kQuickStbPreAssessmentReceived,
                                       .quickFailed = kQuickPreAssessmentFailed,
                                       .processed = kPreAssessmentProcessed};

void ProcessPreAssessment(AnswerScope& scope, const tanden::PreAssessmentClaimResponseFields& answer) {
  scope.run.counters.preAssessments++;
  ApplyJournalAnswer(scope, answer.requestId, kPreAssessmentCodes, kReport, [&](int32_t journal) {
    DataModule& dm = scope.dm;
    // Computed once: it is stored on the form and decides whether denied items go into the result
    // text.
    const std::string approval = tanden::ClaimApprovalLetter(answer.claimStatus);
    // The returned plan number targets every item verdict below; a missing claim id is written as
    // empty.
    const int32_t plan = WriteFormAnswer(dm.WriteBack(), journal, answer.claimId ? answer.claimId->Text() : "",
                                         tanden::ClaimStatusLetter(answer.claimStatus), approval);
    for (const tanden::PAClaimItemResultType& item : answer.itemResult) {
      // A line whose verdict FK's answer did not make known keeps its state;
      // the gap is reported with the answer.
      if (tanden::PAItemStatusLetter(item.status).empty()) continue;
      WritePlanTherapyVerdict(dm.WriteBack(), plan, item.itemId, item.status, item.reimbursementComment.value_or(""));
    }
    // The second argument is true for any approval letter other than "T".
    const std::string resultText = DeniedItemsText(answer, approval != "T");
    // The text is noted against the request id before it is posted with the journal's closing.
    scope.NoteResultText(answer.requestId, resultText);
    scope.PostAndCloseJournal(resultText);
  });
}

}  // namespace

void ProcessPreAssessmentClaimResponseV3(AnswerScope& scope, const tanden::PreAssessmentClaimResponse3Type* answer) {
  // Counting happens in ProcessPreAssessment, so a null answer is not counted.
  if (answer != nullptr) ProcessPreAssessment(scope, *answer);
}

void ProcessPreAssessmentClaimResponseV4(AnswerScope& scope, const tanden::PreAssessmentClaimResponse4Type* answer) {
  if (answer != nullptr) ProcessPreAssessment(scope, *answer);
}

void ProcessPreAssessmentStbResponseV3(AnswerScope& scope, const tanden::PreAssessmentSTBResponse3Type* answer) {
  if (answer == nullptr) return;
  // Counted before applying, whether or not the write later finds its record.
  scope.run.counters.stbPreAssessments++;
  ApplyJournalAnswer(scope, answer->requestId, kStbCodes, kReport, [&](int32_t journal) {
    DataModule& dm = scope.dm;
    const bool written =
        WriteStbApplicationAnswer(dm.WriteBack(), journal, tanden::StbStatusLetter(answer->paStbStatus),
                                  answer->paStbId ? answer->paStbId->Text() : "", CommentaryLines(answer->commentary));
    // A false return is only logged; the lambda returns normally, so ApplyJournalAnswer carries on
    // as after a write.
    if (!written)
      dm.LogError(std::string(kReport) + "No record found with FKLOPNR=" + std::to_string(journal), "GeneralError_");
  });
}

}  // namespace vardbro
