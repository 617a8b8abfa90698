#pragma once

#include <string>

namespace vardbro {

// The work the tray window's buttons start. The scheduler does it, on the
// caller's thread with its own timer held, so a button's work never overlaps
// a tick; exceptions reach the caller.
class TrayWork {
 public:
  virtual ~TrayWork() = default;
  // "Hämta meddelanden från FK": the scheduler's normal work at once (fetch,
  // claim heads, the batch runs), whatever its countdown says.
  virtual void CheckMessagesFromFK() = 0;
  // "Uppdatera Vardbro": the update check, forced. True when a new executable
  // is in place; the restart of the run mode has then been started and the
  // timer stays off until it ends this process.
  virtual bool UpdateVardbro() = 0;
  // "Testa förbindelsen med FK": the connectivity test as the command runs
  // it, its reply ("OK:", or "ERROR: " and why). It uses no database and
  // leaves the timer alone.
  virtual std::string CheckConnection() = 0;
};

}  // namespace vardbro
