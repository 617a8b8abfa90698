#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "host/logging/event_reporting.h"
#include "host/update/update_client.h"
#include "host/update/update_settings.h"
#include "util/clock.h"

namespace vardbro {

// The program's update from the maker's update server: about once an hour it
// asks whether a newer program exists, downloads it beside the running one,
// checks it and puts it in place; the caller then restarts the run mode.
// Hosts and credentials come from the settings (\Update); the host that
// answered is remembered in HTTPSERVER. One check runs at a time.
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
  // new program is in place and waits for the restart (bStartNewExeFile).
  bool UpdateProgram2(bool forcecheck);

 private:
  bool IsDue(bool forcecheck, const LocalDateTime& now) const;
  bool ConnectToInternet(const UpdateClient& client, const UpdateSettings& settings);
  // The answer to "/connect" of `host`, which becomes the current host;
  // nullopt when it gives none.
  std::optional<std::string> TryUpdateHost(const UpdateClient& client, const std::string& host);
  bool DownloadFile(const UpdateClient& client, std::string_view path, const std::filesystem::path& target);
  bool DownloadNewWay(const UpdateClient& client, const UpdateSettings& settings);
  void Report(const std::string& text, std::string_view file);

  EventReporting& reporting_;
  Clock& clock_;
  const Program program_;

  std::mutex mutex_;  // held for a whole check
  bool bConnectedToInternet_ = false;
  std::optional<LocalDateTime> lastUpdated_;
  std::string CurrentUpdateHost_;  // empty: the settings' default host
  bool reportedNoHost_ = false;
};

}  // namespace vardbro
