#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "host/logging/event_log.h"
#include "host/logging/logger.h"
#include "host/telemetry/program_metrics.h"
#include "util/clock.h"

namespace vardbro {

// Where the program's reports go: the event log, the tray window's message
// list, the daily log files and the counts of its work (Metrics). One per
// process, owned by the service module and handed to everything that reports.
//
// SetupEventLog and SetupFileLog run once at start-up, in that order, before
// any other thread uses the object; from then on every member may be called
// from any thread.
class EventReporting {
 public:
  explicit EventReporting(std::unique_ptr<EventSink> sink, Clock& clock = Clock::System());
  EventReporting(const EventReporting&) = delete;
  EventReporting& operator=(const EventReporting&) = delete;

  // Registers the event source and decides EventLogEnabled: the source is
  // registered and \Logging LogtoEventLogg is not "F". A failure leaves the
  // event log off and is kept in EventLogSetupError().
  void SetupEventLog(const std::filesystem::path& executablePath) noexcept;

  // Takes the log folder of this run (CurrentProgramFolders), made 0750 and
  // checked to be ours, decides AlwaysLogToFile (\Logging AlwaysLogtoFile is
  // not "F") and the retention (\Logging RetentionDays, default 90), and
  // creates the file logger. Without a usable folder there is no logger and
  // AlwaysLogToFile is off; why goes to the system log (whatever
  // LogtoEventLogg says) and stderr, as does a log file the logger refuses.
  void SetupFileLog() noexcept;

  // The one entry point for the program's reports, in this order: a warning
  // event when the event log is enabled; the line "<category> - <text>" to the
  // message list when one is attached; the file of prefix `filePrefix` when the
  // prefix is not empty and the event log is off or AlwaysLogToFile is on.
  void LogError(std::string_view text, std::string_view filePrefix, uint16_t category) noexcept;

  // Attaches the tray window's message list, or detaches it with an empty
  // function. When this returns, calls of the previous function have finished
  // and none will follow. The function must neither report through this object
  // nor wait for a thread that might.
  void SetMessageList(std::function<void(std::string)> addInfo);
  // A line for the message list alone (the dispatcher shows each command
  // there); dropped when no list is attached.
  void AddToMessageList(std::string line) noexcept;

  bool EventLogEnabled() const { return eventLogEnabled_; }
  bool AlwaysLogToFile() const { return alwaysLogToFile_; }
  // With a trailing "/"; empty before SetupFileLog.
  const std::string& LoggDir() const { return loggDir_; }
  const std::string& CategoryFile() const { return eventLog_.CategoryFile(); }
  // Why the event source could not be registered; empty when it was.
  const std::string& EventLogSetupError() const { return eventLogSetupError_; }

  // For information events written directly (server start and stop, the start
  // message, exchange texts): they reach the event log whenever the source is
  // registered, whatever EventLogEnabled says.
  EventLogWriter& EventLog() { return eventLog_; }
  // Null when no log directory could be used.
  DailyLogger* Logger() { return logger_.get(); }

  // What the program counts of its work, for the status and metrics pages.
  ProgramMetrics& Metrics() { return metrics_; }
  const ProgramMetrics& Metrics() const { return metrics_; }

 private:
  void ReportWithoutFiles(const std::string& text) noexcept;

  Clock& clock_;
  EventLogWriter eventLog_;
  std::unique_ptr<DailyLogger> logger_;
  std::string loggDir_;
  std::string eventLogSetupError_;
  std::atomic<bool> eventLogEnabled_{false};
  std::atomic<bool> alwaysLogToFile_{false};

  std::shared_mutex messageListMutex_;
  std::function<void(std::string)> addInfo_;

  ProgramMetrics metrics_;
};

}  // namespace vardbro
