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

// The service runs as this system user and group, never as root.
inline constexpr std::string_view kServiceUser = "vardbro";

// The exit status with which the service asks systemd to start it again
// (EX_TEMPFAIL): an unprivileged service cannot run "systemctl restart" on
// itself, so a restart is an exit that the unit restarts on.
inline constexpr int kRestartExitStatus = 75;

// Where the Debian package puts the program, and the unit it ships.
inline constexpr std::string_view kPackagedProgram = "/usr/lib/vardbro/vardbro";

// The file beside a program that the Debian package installed.
inline constexpr std::string_view kPackageMarkerName = "package-managed";

// Throws std::runtime_error when the program beside the executable came from
// the package: its unit is the package's, and a unit written by /INSTALL into
// /etc/systemd/system would hide it and let the service replace a program
// that dpkg owns.
void RequireHandInstallation(const std::filesystem::path& executable);

// What the confined service may write besides its own state and log folders
// (which systemd makes for it under /var/lib and /var/log).
struct ServiceWritablePaths {
  // The folder of the settings file: the service rewrites the file with a
  // temporary file and a rename.
  std::filesystem::path settingsFolder;
  // The program's folder, in which self-update replaces the program; none
  // for a program the package manager owns.
  std::optional<std::filesystem::path> programFolder;
};

// The unit file text: started at boot once the network is up, restarted
// after a crash or when it exits with kRestartExitStatus, run as the user
// vardbro in a sandbox that leaves it the network, its folders and the
// writable paths. Throws std::invalid_argument for a path with a control
// character.
std::string NorvidafkUnitText(std::string_view commandLine, const ServiceWritablePaths& writable);

// The unit the Debian package ships: the packaged program with the default
// settings file, and no write access to the program's folder.
std::string PackagedUnitText();

// True when the directory is the one the running systemd reads units from,
// rather than one given for tests or packaging.
bool IsSystemUnitDirectory(const std::filesystem::path& unitDirectory);

// Writes norvidafk.service into the directory (which must exist) and enables
// it as "systemctl enable" does, with a link in multi-user.target.wants.
// Tells systemd to reload when the directory is the system's own and systemd
// runs. Does not start the service. Throws std::runtime_error with the path
// and the reason.
void InstallService(const std::filesystem::path& unitDirectory, std::string_view commandLine,
                    const ServiceWritablePaths& writable);

// Removes the unit and its enable link (both may be missing already) and
// tells systemd to reload as InstallService does. Stops nothing.
void UninstallService(const std::filesystem::path& unitDirectory);

}  // namespace vardbro
