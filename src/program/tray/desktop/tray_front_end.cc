#include "program/tray/desktop/tray_front_end.h"

namespace vardbro {

TrayFrontEnd::TrayFrontEnd(TrayWindowModel& form)
    : window_(form), tray_(form, window_), relay_(form, [this] {
        window_.Refresh();
        tray_.Refresh();
      }) {
  window_.Refresh();
  tray_.Refresh();
  tray_.Icon().show();
  if (!QSystemTrayIcon::isSystemTrayAvailable()) window_.show();
}

}  // namespace vardbro

// fontconfig, which Qt draws its texts with, keeps its caches until the
// process ends; the leak check of a sanitizer build would count them. The
// sanitizer runtime looks this hook up by its name.
extern "C" const char* __lsan_default_suppressions() {  // NOLINT(readability-identifier-naming)
  return "leak:libfontconfig.so\n";
}
