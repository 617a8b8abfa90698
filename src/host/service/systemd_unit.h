#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The service's registration with systemd: the unit file norvidafk.service,
// written by /INSTALL and removed by /UNINSTALL.
namespace vardbro {

inline constexpr std::string_view kServiceName = "norvidafk";
inline constexpr std::string_view kServiceDisplayName = "Norvida Vardbro";
inline constexpr std::string_view kServiceDescription =
    "Sköter kommunikationen mellan Försäkringskassan och Norvida applikationer.";

inline constexpr std::string_view kSystemUnitDirectory = "/etc/systemd/system";
// Overrides the unit directory (tests, packaging into a staging tree).
inline constexpr std::string_view kSystemdDirectoryVariable = "VARDBRO_SYSTEMD_DIR";

// $VARDBRO_SYSTEMD_DIR when it is set and not empty, else /etc/systemd/system.
std::filesystem::path SystemdUnitDirectory();

// True when systemd is the running service manager.
bool SystemdIsRunning();

// The command line systemd starts the service with, which is also what the
// service registration records: the executable, --registry with the file
// when one was named explicitly, and /SERVICE last. Relative paths are made
// absolute against the current directory, since systemd starts the service
// in "/". Words are quoted for ExecStart, so blanks and other special
// characters survive. Throws std::invalid_argument for a path with a control
// character (a line break would end the ExecStart line) and for a program
// path with a quote or a backslash, which systemd refuses to start.
std::string ServiceCommandLine(const std::filesystem::path& executable,
                               const std::optional<std::filesystem::path>& registryFile);

// The unit file text: started at boot once the network is up, restarted
// after a crash.
std::string NorvidafkUnitText(std::string_view commandLine);

// Writes norvidafk.service into the directory (which must exist) and enables
// it as "systemctl enable" does, with a link in multi-user.target.wants.
// Tells systemd to reload when the directory is the system's own and systemd
// runs. Does not start the service. Throws std::runtime_error with the path
// and the reason.
void InstallService(const std::filesystem::path& unitDirectory, std::string_view commandLine);

// Removes the unit and its enable link (both may be missing already) and
// tells systemd to reload as InstallService does. Stops nothing.
void UninstallService(const std::filesystem::path& unitDirectory);

}  // namespace vardbro
