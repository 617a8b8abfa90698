#include "inbound/claim_responses.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "db/journal/basket_lookups.h"
#include "db/journal/claim_store.h"
#include "db/journal/fk_journal.h"
#include "db/journal/quick_requests.h"
#include "db/writeback/basket_writes.h"
#include "inbound/answer_codes.h"
#include "operations/request/result_texts.h"
#include "settlement/claim_settlement.h"
#include "tanden/model/status_letters.h"
#include "util/fail_point.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kCartMissing = "ERROR:Kundkorg saknas";

// An answer to a request this database never journaled cannot be tied to a
// basket, now or later: it is not written anywhere (a stored head under
// journal number 0 could never be applied, and a second one would collide
// with it). It stays kept for an operator.
void RequireJournalRow(int32_t journal, const std::string& requestId) {
  if (journal == 0) throw std::runtime_error("no journal row has the request-id \"" + requestId + "\"");
}

int32_t ItemIdNumber(const std::string& itemId) {
  const auto number = ParseInteger(Trim(itemId));
  if (!number) throw std::invalid_argument("item-id \"" + itemId + "\" is not a number");
  return *number;
}

std::string DecimalText(const std::optional<tanden::Decimal>& value) { return value ? value->Text() : std::string(); }

// The basket's verdict, amount and claim id, and every line's status.
// Returns whether FK denied the claim.
bool WriteClaimAnswer(DataModule& dm, int32_t journal, const tanden::SubmitClaimResponseFields& answer) {
  const bool denied = SettleClaimAnswer(
      dm.WriteBack(), dm.Bookkeeping(), journal, tanden::ClaimApprovalLetter(answer.claimStatus),
      tanden::ClaimStatusLetter(answer.claimStatus), DecimalText(answer.claimId), DecimalText(answer.claimAmount));
  FailPoint("claim-answer-basket-written");
  const int32_t cart = BasketNumberOfJournalRow(dm, journal);
  try {
    std::vector<ItemVerdict> verdicts;
    for (const tanden::ClaimItemResultType& item : answer.itemResult) {
      verdicts.push_back(
          {ItemIdNumber(item.itemId), tanden::ItemStatusLetter(item.status), item.reimbursementComment.value_or("")});
    }
    SetEventVerdicts(dm.WriteBack(), cart, verdicts);
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string(error.what()) + " in M_Handelse_Update");
  }
  return denied;
}

// CLAIMHEAD and CLAIMLINES keep statuses as letters and read an empty one
// back as denied: an answer with a status FK did not make known cannot go
// there without turning into a denial. It stays kept as delivered instead.
void RequireKnownStatuses(const tanden::SubmitClaimResponseFields& answer) {
  bool known = !tanden::ClaimStatusLetter(answer.claimStatus).empty();
  for (const tanden::ClaimItemResultType& item : answer.itemResult) {
    known = known && !tanden::ItemStatusLetter(item.status).empty();
  }
  if (!known) {
    throw std::runtime_error("the answer of request-id \"" + answer.requestId +
                             "\" lacks a status and cannot wait in CLAIMHEAD");
  }
}

// The answer kept in CLAIMHEAD/CLAIMLINES for the later retry, with the
// writers of its message version.
void StoreClaimAnswer(DataModule& dm, int32_t journal, const tanden::SubmitClaimResponse3Type& answer) {
  RequireKnownStatuses(answer);
  WriteClaimHead3(dm, journal, answer);
  WriteClaimLines3(dm, journal, answer);
}
void StoreClaimAnswer(DataModule& dm, int32_t journal, const tanden::SubmitClaimResponseFields& answer) {
  RequireKnownStatuses(answer);
  WriteClaimHead(dm, journal, answer);
  WriteClaimLines(dm, journal, answer);
}

// After a failed attempt: a stored answer counts one more failure; a fresh
// one is kept in CLAIMHEAD for the retry, in a transaction of its own. Either
// failing too is reported, and the fresh answer then stays kept as delivered.
template <class Answer>
void AfterFailure(AnswerScope& scope, int32_t journal, const Answer& answer, bool freshAnswer,
                  const std::string& message) {
  DataModule& dm = scope.dm;
  try {
    if (!freshAnswer) {
      CountClaimHeadAttempt(dm, journal, message);
    } else if (journal != 0) {
      Transaction store(dm.database2);
      StoreClaimAnswer(dm, journal, answer);
      scope.CommitSettled(store, AnswerState::ClaimHead);
    }
  } catch (const std::exception& error) {
    dm.LogError(std::string("Error in StoreClaimAnswer: ") + error.what(), "GeneralError_");
  }
}

template <class Answer>
void ProcessSubmitClaimResponse(AnswerScope& scope, const Answer& answer, bool freshAnswer, std::string_view routine) {
  DataModule& dm = scope.dm;
  if (scope.run.Quick()) MarkQuickRequestDone(dm, scope.run.quickJournal, kQuickSubmitReceived);
  int32_t journal = 0;
  try {
    Transaction write(dm.database2);
    journal = OpenJournalRowOfAnswer(dm, answer.requestId);
    std::string resultText;
    AnswerState settledAs = AnswerState::Applied;
    if (journal != 0 && BasketExistsForJournalRow(dm, journal)) {
      const bool denied = WriteClaimAnswer(dm, journal, answer);
      resultText = SubmitAnswerText(answer, denied);
    } else {
      if (scope.run.Quick()) MarkQuickRequestDone(dm, scope.run.quickJournal, kQuickSubmitCartMissing);
      if (!freshAnswer) {
        SetClaimHeadProcessed(dm, journal, kClaimHeadBasketMissing, "ERROR: Kundkorg saknas");
      } else {
        RequireJournalRow(journal, answer.requestId);
        StoreClaimAnswer(dm, journal, answer);
        settledAs = AnswerState::ClaimHead;
      }
      resultText = kCartMissing;
    }
    scope.NoteResultText(answer.requestId, resultText);
    if (journal != 0) scope.PostAndCloseJournal(resultText);
    if (!Contains(resultText, "ERROR:")) {
      QuickRequestDone(scope, journal, kSubmitProcessed);
      if (!freshAnswer) SetClaimHeadProcessed(dm, journal, kClaimHeadApplied, "OK");
    }
    FailPoint("claim-answer-before-commit");
    scope.CommitSettled(write, settledAs);
    FailPoint("claim-answer-after-commit");
  } catch (const AnswerAlreadySettled& settled) {
    // Another run applied this answer first; its write-back stands, ours is gone.
    dm.LogError("Error in " + std::string(routine) + ": " + settled.what(), "GeneralError_");
  } catch (const std::exception& error) {
    const std::string message = error.what();
    dm.LogError("Error in " + std::string(routine) + ": " + message, "GeneralError_");
    scope.Failed(message);
    AfterFailure(scope, journal, answer, freshAnswer, message);
    if (scope.run.Quick()) MarkQuickRequestDone(dm, scope.run.quickJournal, kQuickSubmitFailed);
  }
}

template <class Answer>
void AcceptSubmitClaimResponse(AnswerScope& scope, const Answer& answer, bool freshAnswer,
                               void (*process)(AnswerScope&, const Answer*, bool)) {
  scope.run.counters.claims++;
  scope.run.counters.updated++;
  scope.MatchCommandRequest(answer.requestId);
  scope.run.replyId = answer.requestId;
  process(scope, &answer, freshAnswer);
}

}  // namespace

void AcceptSubmitClaimResponseV3(AnswerScope& scope, const tanden::SubmitClaimResponse3Type* answer, bool freshAnswer) {
  if (answer == nullptr) return;
  if (scope.run.fkRelease == 5) return AcceptSubmitClaimResponseV4(scope, answer, freshAnswer);
  AcceptSubmitClaimResponse(scope, *answer, freshAnswer, &ProcessSubmitClaimResponseV3);
}

void AcceptSubmitClaimResponseV4(AnswerScope& scope, const tanden::SubmitClaimResponseFields* answer,
                                 bool freshAnswer) {
  if (answer == nullptr) return;
  AcceptSubmitClaimResponse(scope, *answer, freshAnswer, &ProcessSubmitClaimResponseV4);
}

void ProcessSubmitClaimResponseV3(AnswerScope& scope, const tanden::SubmitClaimResponse3Type* answer,
                                  bool freshAnswer) {
  if (answer == nullptr) return;
  if (scope.run.fkRelease == 5) return ProcessSubmitClaimResponseV4(scope, answer, freshAnswer);
  ProcessSubmitClaimResponse(scope, *answer, freshAnswer, "Process_SubmitClaimResponse_v3");
}

void ProcessSubmitClaimResponseV4(AnswerScope& scope, const tanden::SubmitClaimResponseFields* answer,
                                  bool freshAnswer) {
  if (answer == nullptr) return;
  ProcessSubmitClaimResponse(scope, *answer, freshAnswer, "Process_SubmitClaimResponse_v4");
}

void ProcessClaimResponse(AnswerScope& scope, const tanden::ClaimResponseType* answer) {
  if (answer == nullptr) return;
  DataModule& dm = scope.dm;
  if (scope.run.Quick()) MarkQuickRequestDone(dm, scope.run.quickJournal, kQuickClaimReceived);
  scope.run.counters.claims++;
  scope.run.counters.updated++;
  scope.MatchCommandRequest(answer->requestId);
  try {
    Transaction write(dm.database2);
    const int32_t journal = OpenJournalRowOfAnswer(dm, answer->requestId);
    scope.run.replyId = answer->requestId;
    RequireJournalRow(journal, answer->requestId);
    const std::string approval = answer->failedReimbursement.empty() ? "T" : "F";
    SettleClaimAnswer(dm.WriteBack(), dm.Bookkeeping(), journal, approval, "", answer->claimId.Text(),
                      answer->claimAmount.Text());
    const std::string resultText = FailedReimbursementText(*answer);
    scope.NoteResultText(answer->requestId, resultText);
    scope.PostAndCloseJournal(resultText);
    QuickRequestDone(scope, journal, kClaimProcessed);
    scope.CommitSettled(write, AnswerState::Applied);
  } catch (const std::exception& error) {
    dm.LogError(std::string("Error in Process_ClaimResponse: ") + error.what(), "GeneralError_");
    scope.Failed(error.what());
    if (scope.run.Quick()) MarkQuickRequestDone(dm, scope.run.quickJournal, kQuickClaimFailed);
  }
}

}  // namespace vardbro
