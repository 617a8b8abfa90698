#include "program/service/systemd_unit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "host/registry/settings.h"
#include "program/service/child_process.h"
#include "util/atomic_file.h"

namespace vardbro {

namespace {

constexpr std::string_view kWantedBy = "multi-user.target";
constexpr mode_t kUnitFileMode = 0644;

std::string UnitFileName() { return std::string(kServiceName) + ".service"; }

std::filesystem::path EnableLinkPath(const std::filesystem::path& unitDirectory) {
  return unitDirectory / (std::string(kWantedBy) + ".wants") / UnitFileName();
}

bool HasControlCharacter(std::string_view text) {
  return std::ranges::any_of(text, [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7f;
  });
}

// systemd starts services in "/" and wants the program as a normalised
// absolute path.
std::string AbsolutePathText(const std::filesystem::path& path) {
  const std::string text = std::filesystem::absolute(path).lexically_normal().string();
  if (HasControlCharacter(text)) {
    throw std::invalid_argument("the path " + text + " contains a control character");
  }
  return text;
}

// A path setting (ReadWritePaths) takes no variables, only specifiers.
enum class WordKind { Program, Argument, PathSetting };

// One double-quoted word. Inside quotes systemd undoes C escapes, so "\" and
// the quote are escaped; "%" starts a specifier in every word and is doubled.
// "$" starts a variable only in the arguments of ExecStart (the program path
// is taken literally), so it is doubled there alone.
std::string Quoted(std::string_view word, WordKind kind) {
  std::string quoted = "\"";
  for (const char c : word) {
    if (c == '\\' || c == '"') quoted += '\\';
    if (c == '%' || (c == '$' && kind == WordKind::Argument)) quoted += c;
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void RequireDirectory(const std::filesystem::path& directory) {
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    throw std::runtime_error("the unit directory " + directory.string() + " does not exist" +
                             (error ? " (" + error.message() + ")" : ""));
  }
}

// Only the system's own unit directory is read by the running systemd; a
// directory given for tests or packaging is none of its business.
void ReloadSystemdIfItReads(const std::filesystem::path& unitDirectory) {
  if (!IsSystemUnitDirectory(unitDirectory) || !SystemdIsRunning()) return;
  if (const int status = RunAndWait({"systemctl", "daemon-reload"}); status != 0) {
    throw std::runtime_error("systemctl daemon-reload ended with exit status " + std::to_string(status) +
                             " after changing " + (unitDirectory / UnitFileName()).string());
  }
}

void RemoveIfPresent(const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::remove(file, error);
  if (error) throw std::filesystem::filesystem_error("cannot remove", file, error);
}

}  // namespace

std::filesystem::path SystemdUnitDirectory() {
  const std::string variable(kSystemdDirectoryVariable);
  if (const char* directory = std::getenv(variable.c_str()); directory != nullptr && *directory != '\0') {
    return directory;
  }
  return std::filesystem::path(kSystemUnitDirectory);
}

bool IsSystemUnitDirectory(const std::filesystem::path& unitDirectory) {
  std::error_code error;
  return std::filesystem::equivalent(unitDirectory, kSystemUnitDirectory, error);
}

bool SystemdIsRunning() {
  std::error_code error;
  return std::filesystem::is_directory("/run/systemd/system", error);
}

std::string ServiceCommandLine(const std::filesystem::path& executable,
                               const std::optional<std::filesystem::path>& registryFile) {
  const std::string program = AbsolutePathText(executable);
  if (program.find_first_of("\"'\\") != std::string::npos) {
    throw std::invalid_argument(
        "systemd does not start a program whose path contains a quote "
        "or a backslash: " +
        program);
  }
  std::string commandLine = Quoted(program, WordKind::Program);
  if (registryFile) {
    commandLine += " --registry " + Quoted(AbsolutePathText(*registryFile), WordKind::Argument);
  }
  commandLine += " /SERVICE";
  return commandLine;
}

std::string NorvidafkUnitText(std::string_view commandLine, const ServiceWritablePaths& writable) {
  if (HasControlCharacter(commandLine)) {
    throw std::invalid_argument("the service command line contains a control character");
  }
  std::string writablePaths = Quoted(AbsolutePathText(writable.settingsFolder), WordKind::PathSetting);
  if (writable.programFolder) {
    writablePaths += " " + Quoted(AbsolutePathText(*writable.programFolder), WordKind::PathSetting);
  }
  const std::string user(kServiceUser);
  std::string text;
  text += "[Unit]\n";
  text += "Description=" + std::string(kServiceDisplayName) + " – " + std::string(kServiceDescription) + "\n";
  text += "Wants=network-online.target\n";
  text += "After=network-online.target\n";
  text += "\n[Service]\n";
  text += "Type=simple\n";
  text += "ExecStart=" + std::string(commandLine) + "\n";
  text += "Restart=on-failure\n";
  // The pause between stop and start that the restart script of a hand
  // installation without systemd makes.
  text += "RestartSec=5\n";
  text += "RestartForceExitStatus=" + std::to_string(kRestartExitStatus) + "\n";
  text += "User=" + user + "\n";
  text += "Group=" + user + "\n";
  // Logs under /var/log/vardbro, set-aside answers under /var/lib/vardbro;
  // systemd makes both for the user and tells us through $LOGS_DIRECTORY and
  // $STATE_DIRECTORY.
  text += "StateDirectory=vardbro\n";
  text += "StateDirectoryMode=0750\n";
  text += "LogsDirectory=vardbro\n";
  text += "LogsDirectoryMode=0750\n";
  text += "UMask=0027\n";
  text += "ReadWritePaths=" + writablePaths + "\n";
  // The sandbox. What the service needs: TCP to the practice database and
  // to FK, its command port (8080 by default, so no capability to bind a
  // low port), netlink for the addresses of its own interfaces, the system
  // log's socket, and no code generated at run time.
  text += "NoNewPrivileges=yes\n";
  text += "CapabilityBoundingSet=\n";
  text += "AmbientCapabilities=\n";
  text += "ProtectSystem=strict\n";
  text += "ProtectHome=yes\n";
  text += "PrivateTmp=yes\n";
  text += "PrivateDevices=yes\n";
  text += "PrivateIPC=yes\n";
  text += "PrivateMounts=yes\n";
  text += "RemoveIPC=yes\n";
  text += "ProtectKernelTunables=yes\n";
  text += "ProtectKernelModules=yes\n";
  text += "ProtectKernelLogs=yes\n";
  text += "ProtectControlGroups=yes\n";
  text += "ProtectClock=yes\n";
  text += "ProtectHostname=yes\n";
  text += "ProtectProc=invisible\n";
  text += "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6 AF_NETLINK\n";
  text += "RestrictNamespaces=yes\n";
  text += "RestrictRealtime=yes\n";
  text += "RestrictSUIDSGID=yes\n";
  text += "LockPersonality=yes\n";
  text += "MemoryDenyWriteExecute=yes\n";
  text += "SystemCallArchitectures=native\n";
  text += "SystemCallFilter=@system-service\n";
  text += "SystemCallErrorNumber=EPERM\n";
  text += "\n[Install]\n";
  text += "WantedBy=" + std::string(kWantedBy) + "\n";
  return text;
}

void RequireHandInstallation(const std::filesystem::path& executable) {
  const std::filesystem::path marker = executable.parent_path() / kPackageMarkerName;
  std::error_code error;
  if (std::filesystem::exists(std::filesystem::symlink_status(marker, error))) {
    throw std::runtime_error("the Debian package vardbro installed " + executable.string() +
                             " with its unit norvidafk.service (" + marker.string() +
                             "); manage the service with systemctl and the program with apt");
  }
}

std::string PackagedUnitText() {
  return NorvidafkUnitText(ServiceCommandLine(kPackagedProgram, std::nullopt),
                           {std::filesystem::path(kDefaultRegistryFile).parent_path(), std::nullopt});
}

void InstallService(const std::filesystem::path& unitDirectory, std::string_view commandLine,
                    const ServiceWritablePaths& writable) {
  RequireDirectory(unitDirectory);
  const std::string unitText = NorvidafkUnitText(commandLine, writable);
  WriteFileReplacing(unitDirectory / UnitFileName(), unitText, kUnitFileMode);

  const std::filesystem::path link = EnableLinkPath(unitDirectory);
  std::filesystem::create_directories(link.parent_path());
  RemoveIfPresent(link);
  std::filesystem::create_symlink(std::filesystem::path("..") / UnitFileName(), link);

  ReloadSystemdIfItReads(unitDirectory);
}

void UninstallService(const std::filesystem::path& unitDirectory) {
  RequireDirectory(unitDirectory);
  RemoveIfPresent(EnableLinkPath(unitDirectory));
  RemoveIfPresent(unitDirectory / UnitFileName());
  ReloadSystemdIfItReads(unitDirectory);
}

}  // namespace vardbro
