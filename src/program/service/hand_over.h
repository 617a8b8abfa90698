#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program/tray/main_form.h"

// The application's restart: a new instance of the program takes over from
// this one ("CLOSEOLD <pid>", which the new instance waits on before it opens
// the command port).
namespace vardbro {

// The new instance's command line: the executable, "CLOSEOLD", our process id
// and the settings file we run on, so the new instance reads the same one.
std::vector<std::string> HandOverCommand(const std::filesystem::path& executable, pid_t oldInstance,
                                         const std::filesystem::path& registryFile);

// Clears "Vardbro aktiv" when the tray window exists (the command server and
// the scheduler stop), starts the executable detached so that it outlives us,
// and ends the process at once with exit code 1. The end is immediate because
// the caller may be the watchdog, beside a tick that hangs and will never let
// an orderly shutdown finish.
//
// When the new instance cannot be started, nothing would take over: the box
// is ticked again when it was ticked, and the error is thrown to the caller.
[[noreturn]] void RestartByHandOver(TrayWindowModel* mainForm, const std::filesystem::path& executable,
                                    const std::filesystem::path& registryFile);

}  // namespace vardbro
