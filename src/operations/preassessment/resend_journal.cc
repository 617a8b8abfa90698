/*
 * Picks the journal row a form is sent under. An earlier row whose request-id can still be read is
 * reused, and its id is copied into the request; otherwise a new row is opened for the clinic.
 */
#include "operations/preassessment/resend_journal.h"

#include <optional>
#include <string>

#include "db/journal/fk_journal.h"

namespace vardbro {

int32_t JournalForSending(AgencyExchange& exchange, tanden::TandenMessageType& request, int32_t earlierJournal,
                          int32_t kliniknr) {
  // An FKLOPNR of 0 or less means no earlier send. A row whose request-id is gone also falls
  // through to a new row.
  if (earlierJournal > 0) {
    if (const std::optional<std::string> requestId = RequestIdOfJournalRow(exchange.Module(), earlierJournal)) {
      request.requestId = *requestId;
      exchange.ReuseJournal(request, earlierJournal);
      return earlierJournal;
    }
  }
  return exchange.OpenJournal(request, true, kliniknr);
}

}  // namespace vardbro
