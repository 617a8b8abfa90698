#pragma once

#include <QIcon>

#include "program/tray/main_form.h"

namespace vardbro {

// The notification area's three pictures, 32 × 32, drawn here so that no
// resource file has to travel with the program: grey when the command server
// is stopped, green when it runs, amber for activity.
QIcon TrayImageIcon(TrayWindowModel::TrayImage image);

}  // namespace vardbro
