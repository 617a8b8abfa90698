#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "host/service/norvidafk.h"
#include "host/tray/serving_switch.h"

namespace vardbro {

// The parts the layers above the host add to the engine (the command server,
// the scheduler): made once the service module exists, switched by "Vardbro
// aktiv" in the order given, destroyed before the module.
using EngineParts = std::vector<std::unique_ptr<ServingSwitch>>;
using EnginePartsFactory = std::function<EngineParts(Tnorvidafk&)>;

// The whole program: reads the command line, writes the registry defaults,
// repairs the service registration, then installs, uninstalls or runs the
// engine in service or application mode until SIGTERM or SIGINT. Returns the
// process's exit code.
int RunVardbro(int argc, const char* const* argv, const EnginePartsFactory& makeParts);

}  // namespace vardbro
