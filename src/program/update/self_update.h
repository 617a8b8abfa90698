#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "host/logging/event_reporting.h"
#include "host/telemetry/program_metrics.h"
#include "program/update/update_client.h"
#include "program/update/update_settings.h"
#include "util/clock.h"

namespace vardbro {

// The program's update from the maker's update server: about once an hour it
// asks whether a newer program exists, downloads it beside the running one,
// checks it and puts it in place; the caller then restarts the run mode.
// Hosts and credentials come from the settings (\Update); the host that
// answered is remembered in HTTPSERVER. One check runs at a time.
//
// Only a program signed by the maker's key (\Update SigningKeyFile) whose
// version stamp is newer, part by part, than the installed one's is put in
// place. Without a key, or in an installation that the package manager owns
// (kPackageMarkerName beside the program), the check reports what is
// offered and installs nothing.
class SelfUpdate {
 public:
  struct Program {
    std::filesystem::path appDir;  // the program's directory
    std::string applicationExeName;
    // The program as it runs (its kind of executable); /proc/self/exe.
    std::filesystem::path running = "/proc/self/exe";
  };

  SelfUpdate(EventReporting& reporting, Clock& clock, Program program);

  // The check, when forced or due (the first call, then about once an hour
  // at the minute of the last check, and again after midnight). True when a
  // new program is in place and waits for the restart (newProgramInPlace).
  // Each check that runs is counted in the reporting's metrics by what it
  // found, which is remembered with a short text for the status page.
  bool UpdateProgram2(bool forcecheck);

 private:
  // What a check found: an outcome word (host/telemetry/program_metrics.h)
  // and what it is about, for an operator.
  struct Finding {
    std::string_view outcome = outcome::kError;
    std::string detail;
  };

  bool IsDue(bool forcecheck, const LocalDateTime& now) const;
  // Nothing when an update host answered (it is remembered); else why the
  // check ends here.
  std::optional<Finding> ConnectToInternet(const UpdateClient& client, const UpdateSettings& settings);
  // The answer to "/connect" of `host`, which becomes the current host;
  // nullopt when it gives none.
  std::optional<std::string> TryUpdateHost(const UpdateClient& client, const std::string& host);
  // Nothing when the file is there; else why not (reported).
  std::optional<std::string> DownloadFile(const UpdateClient& client, std::string_view path,
                                          const std::filesystem::path& target, std::chrono::seconds deadline);
  Finding DownloadNewWay(const UpdateClient& client, const UpdateSettings& settings, bool forcecheck);
  bool IsPackageManaged() const;
  void Report(const std::string& text, std::string_view file);
  // Why an offer is not installed, once per kind and offered number in this
  // process, and at every forced check.
  void Notice(std::string_view kind, int offered, bool forcecheck, const std::string& text);
  void Refuse(int offered, const std::string& reason);

  EventReporting& reporting_;
  Clock& clock_;
  const Program program_;

  std::mutex mutex_;  // held for a whole check
  bool connectedToInternet_ = false;
  std::optional<LocalDateTime> lastUpdated_;
  std::string currentUpdateHost_;  // empty: the settings' default host
  bool reportedNoHost_ = false;
  std::set<std::string> noticed_;
  // Offers whose download was the maker's program but not newer, with the
  // reason: not fetched again in this process.
  std::map<int, std::string> notNewer_;
};

}  // namespace vardbro
