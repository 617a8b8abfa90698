#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/serving_switch.h"
#include "program/service/norvidafk.h"
#include "program/tray/tray_desktop.h"

namespace vardbro {

// The parts the layers above the host add to the engine (the command server,
// the scheduler): made once the service module exists, switched by "Vardbro
// aktiv" in the order given, destroyed before the module.
using EngineParts = std::vector<std::unique_ptr<ServingSwitch>>;
using EnginePartsFactory = std::function<EngineParts(ServiceModule&)>;

// The whole program: reads the command line, writes the registry defaults,
// repairs the service registration, then installs, uninstalls or runs the
// engine in service or application mode until SIGTERM or SIGINT, or until the
// tray window is closed. In application mode on a desktop (WAYLAND_DISPLAY,
// DISPLAY or QT_QPA_PLATFORM set) `openDesktop` shows the tray window;
// without one, in service mode or without a factory the program runs
// headless. Returns the process's exit code.
int RunVardbro(int argc, const char* const* argv, const EnginePartsFactory& makeParts,
               const TrayDesktopFactory& openDesktop = {});

}  // namespace vardbro
