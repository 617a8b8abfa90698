#pragma once

#include <memory>

#include "program/tray/main_form.h"
#include "program/tray/tray_desktop.h"

namespace vardbro {

// Qt on the desktop the environment names (QT_QPA_PLATFORM, else Wayland or
// X11), with the tray window on `form`. Throws when none of them can be
// reached, where Qt itself would end the program.
std::unique_ptr<TrayDesktop> OpenQtDesktop(TrayWindowModel& form);

}  // namespace vardbro
