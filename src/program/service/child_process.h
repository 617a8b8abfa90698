#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Starting other programs: helpers (systemctl, systemd-run) that we wait
// for, and scripts that must outlive this process.
namespace vardbro {

// The program of that name in $PATH (or the usual system directories when
// PATH is not set), if there is an executable file of that name.
std::optional<std::filesystem::path> FindProgram(std::string_view name);

// Runs command[0] (looked up in $PATH) with the rest as its arguments, stdin
// on /dev/null, and waits for it. Returns its exit status; throws
// std::system_error when it cannot be started and std::runtime_error when it
// dies from a signal.
int RunAndWait(const std::vector<std::string>& command);

// Starts the program command[0] (a path) in a session of its own, not a child
// of this process, with stdin, stdout and stderr on /dev/null and in the given
// working directory; returns once it runs. Throws std::system_error naming
// the program when it cannot be started, also when the working directory or
// the program turns out to be unusable.
void StartDetached(const std::vector<std::string>& command, const std::filesystem::path& workingDirectory);

}  // namespace vardbro
