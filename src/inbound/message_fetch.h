#pragma once

#include "command/command_handlers.h"
#include "command/reply.h"
#include "inbound/answer_scope.h"
#include "operations/exchange/agency_services.h"

// FetchAllMessages (logged as "Timer_FetchAllMessages"): FK's queued answers fetched with GetMessage for the
// clinics of organisation slots 1–10 and handed to the routines that apply
// them. Every answer part FK delivers is kept in the practice database
// (FKSVAR) before it is applied and settled with its write-back, so a crash
// or a failed database never loses one; a full run first re-applies the kept
// answers that are still pending.
namespace vardbro {

// A full run asks each clinic until its queue is empty, but at most this many
// times per run, so a queue that never empties cannot hold the scheduler; the
// rest waits for the next run.
inline constexpr int kMaxGetMessageCallsPerClinic = 2000;

// A kept answer that failed this many attempts is left for an operator.
inline constexpr int32_t kKeptAnswerAttempts = 10;

// The scheduler's run (full or quick). Reports its own errors.
void FetchAllMessages(const AgencyServices& services, FetchMode mode);

// The "Timer_FetchAllMessages" command's run for the command's database:
// one GetMessage for its clinic (the one of its "requestid", else the first
// clinic). Answers "OK:" + the reply id, FK's error text when the answer the
// command waits for carries one, or the error of the exchange; sets the
// context's fetchCounterTotal. An error outside the exchange is thrown, for
// the dispatcher's reply.
Reply FetchAllMessagesForCommand(const AgencyServices& services, CommandRequest& command);

// The command handlers of the inbound side.
void RegisterInboundOperations(CommandHandlers& handlers, const AgencyServices& services);

}  // namespace vardbro
