#include "program/service/maintenance_scripts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

#include "program/service/child_process.h"
#include "program/service/systemd_unit.h"
#include "util/atomic_file.h"

namespace vardbro {

namespace {

constexpr mode_t kScriptMode = 0755;

std::filesystem::path WriteScriptIfMissing(const std::filesystem::path& directory, std::string_view name,
                                           const std::string& text) {
  const std::filesystem::path script = directory / name;
  WriteFileIfMissing(script, text, kScriptMode);
  return script;
}

// An existing script is run as it is, whatever it contains; in a shared
// temporary directory that must not be a file someone else put there.
void RequireTrustedScript(const std::filesystem::path& script) {
  struct stat status {};
  if (lstat(script.c_str(), &status) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot start " + script.string());
  }
  const auto refuse = [&script](const std::string& reason) {
    throw std::runtime_error("refusing to start " + script.string() + ": " + reason);
  };
  if (!S_ISREG(status.st_mode)) refuse("it is not a regular file");
  if (status.st_uid != geteuid() && status.st_uid != 0) {
    refuse("it belongs to user id " + std::to_string(status.st_uid));
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) refuse("others may write to it");
}

// Transient unit names must not clash, also not with a script of an earlier
// instance that is still pausing.
std::string UniqueUnitName() {
  static std::atomic<unsigned> launches{0};
  const auto now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
  return "vardbro-script-" + std::to_string(getpid()) + "-" + std::to_string(now.count()) + "-" +
         std::to_string(++launches);
}

// A script started by us directly would stay in the service's control group
// and be killed by the very stop it asks for; as a unit of its own it lives on.
void LaunchAsTransientUnit(const std::filesystem::path& systemdRun, const std::filesystem::path& script,
                           const std::filesystem::path& workingDirectory) {
  const int status =
      RunAndWait({systemdRun.string(), "--quiet", "--collect", "--no-block", "--unit=" + UniqueUnitName(),
                  "--working-directory=" + workingDirectory.string(), "/bin/sh", script.string()});
  if (status != 0) {
    throw std::runtime_error("systemd-run could not start " + script.string() + " (exit status " +
                             std::to_string(status) + ")");
  }
}

}  // namespace

std::string RestartScriptText() {
  const std::string service(kServiceName);
  return "#!/bin/sh\n"
         "systemctl stop " +
         service + "\n" +
         "sleep 5\n"
         "systemctl start " +
         service + "\n";
}

std::string StopScriptText() {
  const std::string service(kServiceName);
  return "#!/bin/sh\n"
         "systemctl stop " +
         service + "\n";
}

std::filesystem::path WriteRestartScriptIfMissing(const std::filesystem::path& directory) {
  return WriteScriptIfMissing(directory, kRestartScriptName, RestartScriptText());
}

std::filesystem::path WriteStopScriptIfMissing(const std::filesystem::path& directory) {
  return WriteScriptIfMissing(directory, kStopScriptName, StopScriptText());
}

void LaunchDetached(const std::filesystem::path& script, const std::filesystem::path& workingDirectory) {
  const std::filesystem::path scriptPath = std::filesystem::absolute(script);
  const std::filesystem::path directory = std::filesystem::absolute(workingDirectory);
  RequireTrustedScript(scriptPath);
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    throw std::runtime_error("cannot start " + scriptPath.string() + ": the working directory " + directory.string() +
                             " does not exist");
  }
  // Starting units of the system manager needs root. The service itself never
  // gets here under systemd (it exits instead), so without root we are not
  // the service, and a stop of the service does not reach our children.
  if (geteuid() == 0 && SystemdIsRunning()) {
    if (const auto systemdRun = FindProgram("systemd-run")) {
      LaunchAsTransientUnit(*systemdRun, scriptPath, directory);
      return;
    }
  }
  StartDetached({"/bin/sh", scriptPath.string()}, directory);
}

bool RunsAsSystemdService() {
  const char* invocation = std::getenv("INVOCATION_ID");
  return invocation != nullptr && *invocation != '\0' && getppid() == 1 && SystemdIsRunning();
}

void RestartViaBatch(const std::filesystem::path& directory) {
  if (RunsAsSystemdService()) {
    // The log files and the system log are written unbuffered; only stdio
    // may hold something back.
    std::fflush(nullptr);
    _exit(kRestartExitStatus);
  }
  LaunchDetached(WriteRestartScriptIfMissing(directory), directory);
}

void StopServiceViaBatch(const std::filesystem::path& directory) {
  if (RunsAsSystemdService()) return;
  LaunchDetached(WriteStopScriptIfMissing(directory), directory);
}

}  // namespace vardbro
