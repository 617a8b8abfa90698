#pragma once

#include "program/tray/desktop/change_relay.h"
#include "program/tray/desktop/main_window.h"
#include "program/tray/desktop/tray_icon.h"
#include "program/tray/main_form.h"

namespace vardbro {

// The window and the icon on one model, kept up to date with it. The window
// starts hidden, as the icon is the way to it; without a notification area
// on the desktop it is shown at once, or the operator could never reach it.
class TrayFrontEnd {
 public:
  explicit TrayFrontEnd(TrayWindowModel& form);

  MainWindow& Window() { return window_; }
  TrayIcon& Tray() { return tray_; }

 private:
  MainWindow window_;
  TrayIcon tray_;
  ChangeRelay relay_;  // last: it stops before the widgets go
};

}  // namespace vardbro
