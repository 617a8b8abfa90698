#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "util/program_folders.h"

namespace vardbro {

// The tray window's close in service mode: starts the stop script of the
// scripts folder and ends the process at once with exit code 0. A script
// that cannot be started (or a folder that may not be used) is reported; the
// process ends all the same, and systemd does not restart a service that
// ended with 0.
[[noreturn]] void StopServiceAndExit(const ProgramFolders& folders,
                                     const std::function<void(const std::string&)>& report);

}  // namespace vardbro
