#pragma once

#include <exception>
#include <functional>
#include <string_view>

#include "db/data_module.h"

namespace vardbro {

// What a request whose send failed may have done at FK. A handler that
// marked its request as sent before the send (so that a crash after FK's
// receipt cannot let it go twice) takes the mark back only when FK cannot
// have it.
enum class SendOutcome {
  // FK does not have the request: FK refused it with a fault (its own error
  // or the request at fault), or nothing of it reached FK's service.
  NotReceived,
  // FK may have it: no answer in time, a connection lost after the request
  // left, a server fault that names no refusal, an answer that cannot be read.
  Unknown,
};

SendOutcome OutcomeOfFailedSend(const std::exception& error);

// Sends a request whose send marks are committed already (`send`). When the
// send fails, the marks stay unless FK cannot have the request and
// `takeBack` removes them (it answers false when they have moved on since);
// the send's error goes on to the caller. `unsettled` is then true when the
// marks stay: FK may have the request, and only its answer will tell. A
// failure of `takeBack` itself is reported ("Error in " + handlerName + ":
// …", "GeneralError_") and leaves the marks.
void SendMarked(DataModule& dm, std::string_view handlerName, const std::function<void()>& send,
                const std::function<bool()>& takeBack, bool& unsettled);

// FK's receipt on the journal row of a marked request (UpdateJournalRowAfterSend with
// "OK:", in a database2 transaction of its own). FK has the request and it
// is marked, so a journal that cannot be written now does not fail the
// command: it is reported ("Error in " + handlerName + ": FK took " + what +
// ", but its journal row could not be completed: …", "GeneralError_").
void JournalReceipt(DataModule& dm, std::string_view handlerName, std::string_view what, int32_t journal,
                    std::string_view status, int32_t patientnr, std::string_view terapier);

}  // namespace vardbro
