#include "operations/preassessment/marked_form_send.h"

#include <exception>
#include <string>

#include "db/odbc/transaction.h"
#include "operations/exchange/send_outcome.h"
#include "tanden/transport/remote_fault.h"

namespace vardbro {

void SendMarkedForm(DataModule& dm, const MarkedForm& form, const std::function<void()>& send) {
  // SendMarked takes the marks back only when FK cannot have the form; a
  // fault then is FK's refusal, anything else a request that never left.
  bool refused = false;
  bool unsettled = false;
  try {
    SendMarked(
        dm, form.runName,
        [&] {
          try {
            send();
          } catch (const ERemotableException&) {
            refused = true;
            throw;
          }
        },
        [&] {
          Transaction undo(dm.database2);
          const bool undone = refused ? form.closeRefused() : form.markNotSent();
          undo.Commit();
          return undone;
        },
        unsettled);
  } catch (const std::exception&) {
    if (unsettled) {
      dm.LogError(std::string(form.runName) + ": FK may have " + form.what + " (journal row " +
                      std::to_string(form.journal) + ", request " + std::string(form.requestId) +
                      "); it stays sent until FK's answer comes",
                  "GeneralError_");
    }
    throw;
  }
}

}  // namespace vardbro
