/*
 * Implements the helpers that answer routines call on their AnswerScope: settling a kept answer
 * inside the write-back's transaction, recording failures, matching the request the fetch command
 * waits for, and closing the journal row.
 */
#include "inbound/answer_scope.h"

#include "db/journal/fk_journal.h"
#include "db/journal/quick_requests.h"
#include "inbound/answer_gaps.h"
#include "util/text.h"

namespace vardbro {

void AnswerScope::CommitSettled(Transaction& transaction, AnswerState state) {
  if (kept != nullptr) SettleAnswer(dm, kept->number, state);
  transaction.Commit();
  // Set only after Commit returns, so a commit that throws leaves the answer unsettled.
  if (kept != nullptr) kept->settled = true;
}

void AnswerScope::Failed(const std::string& message) {
  if (kept != nullptr) kept->failure = message;
}

void AnswerScope::MatchCommandRequest(const std::string& requestId) {
  CommandContext& context = dm.Context();
  if (!context.requestId.empty() && IEquals(requestId, context.requestId)) context.responseId = context.requestId;
}

void AnswerScope::NoteResultText(const std::string& requestId, const std::string& text) {
  const std::string& waitedFor = dm.Context().requestId;
  if (!waitedFor.empty() && IEquals(requestId, waitedFor)) run.commandAnswerText = text;
}

void AnswerScope::PostAndCloseJournal(std::string_view text, std::string_view status) {
  std::string fullStatus(status);
  if (kept != nullptr && !kept->gaps.empty()) {
    // Example: status "OK" with gaps "x" gives "OK\rIncomplete answer from FK: x"; with no status,
    // the gap text stands alone.
    if (!fullStatus.empty()) fullStatus += "\r";
    fullStatus += IncompleteAnswerStatus(kept->gaps);
  }
  WriteAnswerToJournalRow(dm, text, fullStatus);
}

void QuickRequestDone(AnswerScope& scope, int32_t journal, int32_t code) {
  if (scope.run.Quick()) return;
  SetQuickRequestDone(scope.dm, journal, code);
}

}  // namespace vardbro
