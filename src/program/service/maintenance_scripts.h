#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// How the service restarts or stops itself. Under systemd the service runs
// unprivileged and may not call systemctl on itself, so it ends with an exit
// status the unit restarts on (or not). Elsewhere shell scripts do it:
// systemctl stops the service and with it this process, so the script has to
// run outside of it.
namespace vardbro {

inline constexpr std::string_view kRestartScriptName = "RestartVardbro.sh";
inline constexpr std::string_view kStopScriptName = "StopNorvidaVardbroService.sh";

// Stop the service, pause 5 s, start it again.
std::string RestartScriptText();
// Stop the service.
std::string StopScriptText();

// Write the script into the directory, mode 0755, unless a file of that name
// exists already, which is left as it is. Returns the script's path.
std::filesystem::path WriteRestartScriptIfMissing(const std::filesystem::path& directory);
std::filesystem::path WriteStopScriptIfMissing(const std::filesystem::path& directory);

// Starts "/bin/sh script" in the working directory so that stopping the
// service does not end it: as a transient systemd unit when we run as root
// under systemd, otherwise detached into a session of its own. Returns at
// once. Refuses (std::runtime_error) a script that is not a regular file of
// ours or root's, or that others may change: it would run with our rights.
// Throws std::system_error or std::runtime_error, naming the script, when it
// cannot be started.
void LaunchDetached(const std::filesystem::path& script, const std::filesystem::path& workingDirectory);

// True when this process is a service systemd started and watches: systemd
// names every run of a unit in $INVOCATION_ID and is the service's parent.
bool RunsAsSystemdService();

// Under systemd: ends the process at once with kRestartExitStatus, and the
// unit starts it again after its pause. Otherwise: writes the restart script
// if missing and launches it, with the directory as working directory.
void RestartViaBatch(const std::filesystem::path& directory);
// Under systemd nothing: the caller's exit with status 0 leaves the service
// stopped. Otherwise as RestartViaBatch with the stop script.
void StopServiceViaBatch(const std::filesystem::path& directory);

}  // namespace vardbro
