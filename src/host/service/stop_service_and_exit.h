#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace vardbro {

// The tray window's close in service mode: starts the stop script of the
// program's directory and ends the process at once with exit code 0. A
// script that cannot be started is reported; the process ends all the same,
// and systemd does not restart a service that ended with 0.
[[noreturn]] void StopServiceAndExit(const std::filesystem::path& appDir,
                                     const std::function<void(const std::string&)>& report);

}  // namespace vardbro
