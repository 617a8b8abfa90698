/*
 * Runs one answer's write-back inside a database2 transaction and routes the outcome. A commit
 * settles the kept answer, an answer already settled is only logged, and any other exception is
 * logged, recorded on the scope and, in a quick run, marked on the polled row with the failure
 * code.
 */
#include "inbound/journal_answer.h"

#include <exception>

#include "db/journal/fk_journal.h"
#include "db/journal/quick_requests.h"

namespace vardbro {

void ApplyJournalAnswer(AnswerScope& scope, const std::string& requestId, const JournalAnswerCodes& codes,
                        std::string_view report, const std::function<void(int32_t journal)>& write) {
  DataModule& dm = scope.dm;
  // The arrival code is written before the transaction is opened.
  if (scope.run.Quick() && codes.quickReceived != 0) {
    MarkQuickRequestDone(dm, scope.run.quickJournal, codes.quickReceived);
  }
  try {
    Transaction transaction(dm.database2);
    const int32_t journal = OpenJournalRowOfAnswer(dm, requestId);
    scope.run.replyId = requestId;
    write(journal);
    if (codes.processed != 0) QuickRequestDone(scope, journal, codes.processed);
    scope.CommitSettled(transaction, AnswerState::Applied);
  } catch (const AnswerAlreadySettled& settled) {
    // Another run applied this answer first; its write-back stands.
    dm.LogError(std::string(report) + settled.what(), "GeneralError_");
  } catch (const std::exception& error) {
    dm.LogError(std::string(report) + error.what(), "GeneralError_");
    // The message is recorded on the scope; the tests read it back as the kept answer's failure.
    scope.Failed(error.what());
    if (scope.run.Quick() && codes.quickFailed != 0) {
      MarkQuickRequestDone(dm, scope.run.quickJournal, codes.quickFailed);
    }
  }
}

}  // namespace vardbro
