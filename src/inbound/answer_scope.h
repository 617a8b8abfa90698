#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/data_module.h"
#include "db/journal/answer_store.h"
#include "db/odbc/transaction.h"
#include "inbound/fk_raknare.h"

namespace vardbro {

enum class FetchMode {
  Full,     // the scheduler's normal run: every clinic until its queue is empty
  Quick,    // the scheduler's quick run: one poll per request awaiting its answer
  Command,  // "Timer_FetchAllMessages": one poll for the command's clinic
};

// What belongs to one fetch run (or one retry of stored claim answers) and
// nobody else: the answer routines read and update these, never a shared
// field, so a command's run and a scheduled run can overlap.
struct FetchRun {
  FetchMode mode = FetchMode::Full;
  int fkRelease = 4;  // read once, when the run starts
  FetchCounters counters{};
  // The request-id of the answer processed last (or of the empty queue).
  std::string replyId{};
  // The result text of the answer the fetch command waits for.
  std::string commandAnswerText{};
  // Quick run: the journal row (FKLOPNR) of the request polled for now, whose
  // QUICKREQUESTCOUNT the answer marks.
  int32_t quickJournal = 0;

  bool Quick() const { return mode == FetchMode::Quick; }
};

// A delivered answer kept in FKSVAR until the write-back it leads to settles
// it, in the write-back's own transaction. Answers re-applied from CLAIMHEAD
// are not kept here (they are kept there) and have no such record.
struct KeptAnswer {
  int32_t number = 0;
  bool settled = false;   // the settling transaction committed
  std::string failure{};  // why the last attempt did not settle it
  std::string gaps{};     // what FK left out of it (answer_gaps.h); empty when whole
};

// What an answer routine works with: the run, its data module and, for an
// answer FK delivered, where it is kept.
struct AnswerScope {
  FetchRun& run;
  DataModule& dm;
  KeptAnswer* kept = nullptr;

  // Settles the kept answer as `state` inside `transaction` (database2) and
  // commits it; the transaction alone when nothing is kept.
  void CommitSettled(Transaction& transaction, AnswerState state);
  // Records why this attempt failed, for the retry's count.
  void Failed(const std::string& message);
  // Copies requestId into responseId when the answer is the one the fetch
  // command waits for (compared without regard to case).
  void MatchCommandRequest(const std::string& requestId);
  // The answer's result text, for the fetch command's reply when it is the
  // answer the command waits for.
  void NoteResultText(const std::string& requestId, const std::string& text);
  // Completes the answer's open journal row (WriteAnswerToJournalRow):
  // FKMESSAGE := `text`; MESSAGESTATUS := `status` followed by what FK left
  // out of the answer, when either is given.
  void PostAndCloseJournal(std::string_view text, std::string_view status = "");
};

// The code of an applied answer on its journal row. Nothing in a quick run
// (it wrote its own codes). Written on database2 in the write-back's open
// transaction, so the code is there exactly when the answer's write-back is.
void QuickRequestDone(AnswerScope& scope, int32_t journal, int32_t code);

}  // namespace vardbro
