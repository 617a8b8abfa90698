#include "inbound/message_fetch.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connect/organisation_slots.h"
#include "db/journal/answer_store.h"
#include "db/journal/fk_journal.h"
#include "db/journal/quick_requests.h"
#include "db/sources/clinic_heads.h"
#include "db/sources/fetch_targets.h"
#include "host/telemetry/program_metrics.h"
#include "inbound/answer_gaps.h"
#include "inbound/answer_kinds.h"
#include "inbound/answer_spool.h"
#include "operations/exchange/agency_exchange.h"
#include "operations/exchange/failure_conversion.h"
#include "operations/request/request_header.h"
#include "operations/request/request_ids.h"
#include "tanden/model/message_reader.h"
#include "tanden/transport/transport_errors.h"
#include "util/clean_id.h"
#include "util/fail_point.h"
#include "util/text.h"

namespace vardbro {

namespace {

// The reply of the fetch command: FK's error text of the answer it waited
// for, or "OK:" + the reply id.
Reply CommandReply(const FetchRun& run) {
  constexpr std::string_view kError = "ERROR:";
  const std::string& text = run.commandAnswerText;
  if (text.starts_with(kError)) {
    std::string_view reason = std::string_view(text).substr(kError.size());
    if (reason.starts_with(' ')) reason.remove_prefix(1);
    return Reply::Error(std::string(reason));
  }
  return Reply::Ok(run.replyId);
}

// How a kept answer is counted whose kind no routine knows: the name it was
// kept under is the database's, not a label's.
constexpr std::string_view kUnknownKind = "unknown";

// The mode as the fetch runs are counted by.
std::string_view ModeLabel(FetchMode mode) {
  switch (mode) {
    case FetchMode::Full:
      return "full";
    case FetchMode::Quick:
      return "quick";
    case FetchMode::Command:
      return "command";
  }
  return "unknown";
}

// No database server stops and answers again within this; connections left
// idle for a shorter exchange need no new check.
constexpr auto kServerRestartFloor = std::chrono::seconds(1);

// An answer FK delivered, its parts kept and committed, not yet applied.
struct KeptDelivery {
  tanden::GetMessageResponseType answer;
  std::vector<std::pair<const AnswerKind*, KeptAnswer>> parts;
  std::exception_ptr readError;  // not an answer at all; kept as unreadable
};

class MessageFetch {
 public:
  MessageFetch(const AgencyServices& services, FetchMode mode, CommandRequest* command)
      : services_(services),
        mode_(mode),
        exchange_(command != nullptr ? std::make_unique<AgencyExchange>(services, *command, Policy())
                                     : std::make_unique<AgencyExchange>(services, ownContext_, Policy())),
        dm_(exchange_->Module()) {
    run_.mode = mode;
    run_.fkRelease = services.fkRelease();
    if (command != nullptr) reply_ = Reply::Ok();
  }

  // The scheduler's run over the organisation slots; false when an error
  // ended it (reported). What it did with each slot is remembered for the
  // status page.
  bool RunSlots() {
    try {
      for (int number = 1; number <= kBatchOrganisationSlots; ++number) {
        const OrganisationSlot slot = ReadOrganisationSlot(number, services_.owner.dataLinkDirectory);
        if (Trim(slot.orgnr).empty()) continue;
        StartSlot();
        std::string notConnected;
        if (!ConnectOrganisationSlot(dm_, slot, &notConnected)) {
          NoteRowError(notConnected);
          SlotEnded(number);
          continue;
        }
        exchange_->UseCertificate(slot.certificate);
        try {
          FetchForDatabase();
        } catch (const std::exception& error) {
          NoteRowError(error.what());
          SlotEnded(number);
          throw;
        }
        SlotEnded(number);
      }
    } catch (const std::exception& error) {
      ReportRunError(error);
      return false;
    }
    return true;
  }

  // The command's run for its own database.
  Reply RunCommand() {
    try {
      if (Stop stop = exchange_->ConnectDatabase()) return *stop;
      FetchForDatabase();
    } catch (const std::exception& error) {
      ReportRunError(error);
      throw;
    }
    return *reply_;
  }

  const FetchCounters& Counters() const { return run_.counters; }

 private:
  static FailurePolicy Policy() { return {.handlerName = "Timer_FetchAllMessages", .journalFailure = false}; }

  void ReportRunError(const std::exception& error) {
    dm_.LogError(std::string("Error in Timer_FetchAllMessages: ") + error.what(), "GeneralError_");
  }

  ProgramMetrics& Metrics() const { return services_.owner.reporting.Metrics(); }

  // The slot's record begins empty: counters, errors and their last text.
  void StartSlot() {
    run_.counters.ClearAll();
    slotErrors_ = 0;
    lastSlotError_.clear();
  }
  void NoteRowError(std::string_view text) {
    ++slotErrors_;
    lastSlotError_ = text;
  }
  void SlotEnded(int number) {
    Metrics().SlotFetched(number, SlotFetchRecord{.ended = dm_.ModuleClock().Now(),
                                                  .mode = std::string(ModeLabel(mode_)),
                                                  .answers = run_.counters.ByKind(),
                                                  .errors = slotErrors_,
                                                  .lastError = lastSlotError_});
  }

  // One database: the kept answers still pending (full run), then every
  // row; the counters of this database logged at the end.
  void FetchForDatabase() {
    run_.counters.ClearAll();
    databaseLost_ = false;
    databaseKey_ = DatabaseKey(dm_.database3.ConnectionString());
    if (mode_ == FetchMode::Full) {
      KeepAnswersSetAside();
      ReapplyKeptAnswers();
    }
    const std::vector<FetchTarget> rows = ReadFetchTargets(dm_, run_.Quick());
    for (const FetchTarget& row : rows) {
      FetchForRow(row);
      if (mode_ == FetchMode::Command || databaseLost_) break;
    }
    dm_.Owner().reporting.LogError(run_.counters.Summary(), "Fetch_AllMessages finished_", 7);
  }

  // The header every GetMessage for the row carries; nothing when the
  // certificate of the clinic's organisation cannot be chosen.
  std::optional<tanden::GetMessageRequest> RequestFor(const FetchTarget& row) {
    tanden::GetMessageRequest request;
    SetRequestDefaults(request, exchange_->ProgramVersion(), false);
    if (mode_ == FetchMode::Command) {
      const CommandParameters& parameters = exchange_->Parameters();
      std::string clinic(Trim(GetClinicIdViaRequestId(dm_, Trim(parameters.Value("requestid")))));
      if (clinic.empty()) clinic = row.levnr1;
      SetRequestHeader(request, CleanId(parameters.Value("orgnr")), clinic, parameters.Value("user_id"));
      request.messageRequestId = parameters.Value("requestid");
      return request;
    }
    std::string headOfClinic;
    std::string orgnr;
    GetKlinikChef(dm_, row.kliniknr, headOfClinic, orgnr);
    if (!exchange_->UseCertificateOf(orgnr)) return std::nullopt;
    SetRequestHeader(request, orgnr, row.levnr1, row.personnr);
    if (run_.Quick()) request.messageRequestId = row.requestId;
    return request;
  }

  void FetchForRow(const FetchTarget& row) {
    try {
      std::optional<tanden::GetMessageRequest> request = RequestFor(row);
      if (!request) return;
      for (int calls = 1;; ++calls) {
        if (calls > 1) request->requestId = NewRequestId();
        RequireDatabase();
        // A GetMessage has no journal row of its own, and the fetch's
        // exchange never opens one: its answers clear no row's status.
        const auto asked = std::chrono::steady_clock::now();
        const AnswerDelivery delivery{
            .orgnr = request->organizationNumber ? request->organizationNumber->Text() : std::string(),
            .clinicId = request->clinicId.Text(),
            .text = AnswerText(*request)};
        if (std::chrono::steady_clock::now() - asked >= kServerRestartFloor) CheckDatabaseBeforeNextUse();
        // Kept before anything else touches the database.
        KeptDelivery kept = KeepOrSetAside(delivery);
        if (run_.Quick()) {
          run_.quickJournal = row.fklopnr;
          CountQuickRequestPoll(dm_, row.fklopnr);
        }
        const tanden::GetMessageResponseType& answer = ApplyKept(kept);
        if (answer.queueEmptyResponse) run_.replyId = answer.queueEmptyResponse->requestId;
        if (answer.testRoundTripResponse) run_.replyId = answer.testRoundTripResponse->requestId;
        if (reply_) reply_ = CommandReply(run_);
        if (mode_ != FetchMode::Full || IsQueueEmpty(answer)) return;
        if (calls == kMaxGetMessageCallsPerClinic) {
          dm_.LogError("Timer_FetchAllMessages: clinic " + request->clinicId.Text() + " still had answers after " +
                           std::to_string(calls) + " GetMessage calls; the next run fetches the rest",
                       "GeneralError_");
          return;
        }
      }
    } catch (const std::exception& error) {
      RowFailed(error);
    }
  }

  // The answer to one GetMessage as FK sent it. What FK sent that is no SOAP
  // answer at all may still be the answer it dropped from its queue: it is
  // taken whole, so that it is kept (as unreadable, for an operator, unless
  // it is a GetMessage answer without its envelope) before its error ends
  // the row.
  std::string AnswerText(const tanden::GetMessageRequest& request) {
    try {
      return exchange_->Port().GetMessageText(request);
    } catch (const UnreadableSoapAnswer& error) {
      return error.Answer();
    }
  }

  // FK hands an answer over only once, so it is asked only while the
  // database answers: the keeping connection is checked before every
  // GetMessage. A database that does not answer ends the row and the
  // database's run. The other connections are checked again only after an
  // exchange long enough for the server to have restarted meanwhile (a
  // stale session would fail its next statement); after a short one they
  // are as the server left them, and a round trip each would be spent on
  // every answer for nothing.
  void RequireDatabase() {
    dm_.database3.VerifyBeforeNextUse();
    try {
      dm_.database3.Verify();
    } catch (const std::exception&) {
      databaseLost_ = true;
      throw;
    }
  }
  void CheckDatabaseBeforeNextUse() {
    for (Connection* database : {&dm_.database1, &dm_.database2, &dm_.database3, &dm_.database4}) {
      database->VerifyBeforeNextUse();
    }
  }

  // An error of the exchange or of reading its answer ends the row.
  void RowFailed(const std::exception& error) {
    NoteRowError(error.what());
    dm_.LogError(std::string("Error in Timer_FetchAllMessages.Repeat_Until(Done): ") + error.what(), "GeneralError_");
    const std::string status = ErrorRaisedText(error);
    if (reply_) reply_ = Reply::Error(status);
    try {
      SetJournalMessageStatus(dm_, status, run_.replyId);
    } catch (const std::exception& failure) {
      dm_.LogError(std::string("Error in Timer_FetchAllMessages.Repeat_Until(Done).Exception: ") + failure.what(),
                   "GeneralError_");
    }
  }

  // Applies the kept parts of an answer. A document that is no answer (kept
  // as unreadable) ends the row with its error.
  const tanden::GetMessageResponseType& ApplyKept(KeptDelivery& kept) {
    if (kept.readError) std::rethrow_exception(kept.readError);
    FailPoint("answer-kept");
    for (auto& [kind, part] : kept.parts) Apply(*kind, kept.answer, part);
    return kept.answer;
  }

  // Every part of the answer that something applies, stored and committed,
  // each with what FK left out of it (reported here, once); a document that
  // is not XML or not a GetMessage answer stored as unreadable. Parts stored
  // before (an answer set aside and kept again after a crash) are skipped
  // when `skipKeptParts`.
  KeptDelivery KeepParts(const AnswerDelivery& delivery, bool skipKeptParts) {
    DeliveredAnswerRecord record;
    record.orgnr = delivery.orgnr;
    record.clinicId = delivery.clinicId;
    record.text = delivery.text;
    KeptDelivery kept;
    tanden::ReadingGaps gaps;
    try {
      kept.answer = tanden::ReadAnswerText<tanden::GetMessageResponse>(delivery.text, gaps);
    } catch (const std::exception& error) {
      record.state = AnswerState::Unreadable;
      record.message = error.what();
      if (!skipKeptParts || !IsAnswerKept(dm_, record)) StoreDeliveredAnswer(dm_, record);
      kept.readError = std::current_exception();
      return kept;
    }
    for (const AnswerKind& kind : AnswerKinds()) {
      const tanden::AsyncResponseContentType* part = kind.part(kept.answer);
      if (part == nullptr) continue;
      record.requestId = part->requestId;
      record.slotName = std::string(kind.slotName);
      record.state = AnswerState::Pending;
      record.message = GapsOfPart(gaps, kind.slotName);
      if (skipKeptParts && IsAnswerKept(dm_, record)) continue;
      const KeptAnswer& stored =
          kept.parts
              .emplace_back(&kind, KeptAnswer{.number = StoreDeliveredAnswer(dm_, record), .gaps = record.message})
              .second;
      if (!stored.gaps.empty())
        ReportIncompleteAnswer(dm_, kind.slotName, record.requestId, stored.number, stored.gaps);
    }
    return kept;
  }

  // FK has dropped the answer from its queue: when the database cannot keep
  // it, it is set aside in a file until a full run reaches the database
  // again, and the run asks this database's clinics nothing more (each
  // further answer would meet the same fate). Only when that fails too is
  // the whole text logged, for an operator to apply by hand.
  KeptDelivery KeepOrSetAside(const AnswerDelivery& delivery) {
    try {
      return KeepParts(delivery, false);
    } catch (const std::exception& error) {
      databaseLost_ = true;
      const std::string whose = "Clinic " + delivery.clinicId + ", organisation " + delivery.orgnr;
      try {
        const std::filesystem::path file = SetAnswerAside(AnswerSpoolDirectory(), databaseKey_, delivery);
        dm_.LogError("Error in Timer_FetchAllMessages: an answer FK delivered could not be kept (" +
                         std::string(error.what()) + "); it waits in " + file.string() + " until a run can keep it. " +
                         whose,
                     "FKAnswersNotKept_");
      } catch (const std::exception& setAside) {
        dm_.LogError("Error in Timer_FetchAllMessages: an answer FK delivered could not be kept (" +
                         std::string(error.what()) + ") nor set aside (" + setAside.what() + "); apply it by hand. " +
                         whose + ", answer: " + delivery.text,
                     "FKAnswersNotKept_");
      }
      throw;
    }
  }

  // The answers set aside for this database, kept now (a full run); each
  // file goes once the database holds its answer. They are then applied
  // with the other pending answers.
  void KeepAnswersSetAside() {
    std::vector<std::string> unreadable;
    const std::vector<SetAsideAnswer> waiting = AnswersSetAside(AnswerSpoolDirectory(), databaseKey_, unreadable);
    for (const std::string& refusal : unreadable) {
      dm_.LogError(
          "Error in Timer_FetchAllMessages: an answer set aside is not applied and stays where it is: " + refusal,
          "GeneralError_");
    }
    for (const SetAsideAnswer& answer : waiting) {
      try {
        KeepParts(answer.delivery, true);
        RemoveSetAsideAnswer(answer);
      } catch (const std::exception& error) {
        dm_.LogError("Error in Timer_FetchAllMessages: the answer set aside in " + answer.file.string() +
                         " cannot be kept yet: " + error.what(),
                     "GeneralError_");
        return;
      }
    }
  }

  void ReapplyKeptAnswers() {
    std::vector<PendingAnswer> pending;
    try {
      pending = PendingAnswers(dm_);
    } catch (const std::exception& error) {
      dm_.LogError(std::string("Error in Timer_FetchAllMessages.PendingAnswers: ") + error.what(), "GeneralError_");
      return;
    }
    for (const PendingAnswer& stored : pending) {
      KeptAnswer kept{.number = stored.svarnr};
      const AnswerKind* kind = AnswerKindNamed(stored.slotName);
      const std::optional<tanden::GetMessageResponseType> answer = ReadPending(stored, kind, kept);
      if (!answer) {
        Metrics().AnswerProcessed(kind != nullptr ? kind->slotName : kUnknownKind, outcome::kNotApplied);
        continue;
      }
      try {
        Apply(*kind, *answer, kept);
      } catch (const std::exception& error) {
        kept.failure = error.what();
        CountFailure(kept);
      }
    }
  }

  // The kept answer read again; nothing when it cannot be read or no kind
  // has its name (the attempt counted as failed).
  std::optional<tanden::GetMessageResponseType> ReadPending(const PendingAnswer& stored, const AnswerKind* kind,
                                                            KeptAnswer& kept) {
    try {
      if (kind == nullptr) throw std::runtime_error("no kind of answer is named \"" + stored.slotName + "\"");
      tanden::ReadingGaps gaps;
      auto answer = tanden::ReadAnswerText<tanden::GetMessageResponse>(stored.text, gaps);
      kept.gaps = GapsOfPart(gaps, kind->slotName);
      return answer;
    } catch (const std::exception& error) {
      kept.failure = error.what();
      CountFailure(kept);
      return std::nullopt;
    }
  }

  // Applies one part; counted as applied when its write-back settled it.
  void Apply(const AnswerKind& kind, const tanden::GetMessageResponseType& answer, KeptAnswer& kept) {
    AnswerScope scope{run_, dm_, &kept};
    try {
      kind.apply(scope, answer);
    } catch (...) {
      Metrics().AnswerProcessed(kind.slotName, outcome::kNotApplied);
      throw;
    }
    Metrics().AnswerProcessed(kind.slotName, kept.settled ? outcome::kApplied : outcome::kNotApplied);
    if (!kept.settled) CountFailure(kept);
  }

  // One more failed attempt of a kept answer; reported when it is left to an
  // operator.
  void CountFailure(const KeptAnswer& kept) {
    try {
      const int32_t attempts = CountFailedAttempt(dm_, kept.number, kept.failure, kKeptAnswerAttempts);
      if (attempts >= kKeptAnswerAttempts) {
        dm_.LogError("Error in Timer_FetchAllMessages: the answer kept as number " + std::to_string(kept.number) +
                         " failed " + std::to_string(attempts) +
                         " times and is left for an operator (FKSVAR): " + kept.failure,
                     "GeneralError_");
      }
    } catch (const std::exception& error) {
      dm_.LogError(std::string("Error in CountFailedAttempt: ") + error.what(), "GeneralError_");
    }
  }

  const AgencyServices& services_;
  const FetchMode mode_;
  CommandContext ownContext_;
  std::unique_ptr<AgencyExchange> exchange_;
  DataModule& dm_;
  FetchRun run_;
  std::optional<Reply> reply_;
  bool databaseLost_ = false;  // no more answers are asked for into this database
  std::string databaseKey_;    // the database's answers set aside wait under this key
  int slotErrors_ = 0;         // rows of the slot that ended in an error
  std::string lastSlotError_;
};

}  // namespace

void FetchAllMessages(const AgencyServices& services, FetchMode mode) {
  bool ended = false;
  try {
    ended = MessageFetch(services, mode, nullptr).RunSlots();
  } catch (const std::exception& error) {
    // The run's own parts could not be made (no data module, no client).
    services.owner.reporting.LogError(std::string("Error in Timer_FetchAllMessages: ") + error.what(), "GeneralError_",
                                      0);
  }
  services.owner.reporting.Metrics().FetchRunEnded(ModeLabel(mode), ended ? outcome::kOk : outcome::kError);
}

Reply FetchAllMessagesForCommand(const AgencyServices& services, CommandRequest& command) {
  ProgramMetrics& metrics = services.owner.reporting.Metrics();
  try {
    MessageFetch fetch(services, FetchMode::Command, &command);
    const Reply reply = fetch.RunCommand();
    command.context.fetchCounterTotal = fetch.Counters().Total();
    metrics.FetchRunEnded(ModeLabel(FetchMode::Command), outcome::kOk);
    return reply;
  } catch (...) {
    metrics.FetchRunEnded(ModeLabel(FetchMode::Command), outcome::kError);
    throw;
  }
}

void RegisterInboundOperations(CommandHandlers& handlers, const AgencyServices& services) {
  handlers.Register(Operation::FetchAllMessages,
                    [&services](CommandRequest& request) { return FetchAllMessagesForCommand(services, request); });
}

}  // namespace vardbro
