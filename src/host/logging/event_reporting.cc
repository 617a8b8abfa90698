#include "host/logging/event_reporting.h"

#include <charconv>
#include <exception>
#include <iostream>
#include <mutex>
#include <utility>

#include "host/registry/settings.h"
#include "util/own_files.h"
#include "util/program_folders.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kLoggingKey = "\\Logging";

// Every value other than exactly "F" leaves a switch on.
bool SwitchedOn(std::string_view valueName) { return ReadSetting(kLoggingKey, valueName) != "F"; }

constexpr int kDefaultRetentionDays = 90;
constexpr int kLongestRetentionDays = 36500;

// \Logging RetentionDays: whole days from 0 (keep every file) to 100 years.
// Anything else keeps the default rather than removing more than meant.
int RetentionDays(std::string& problem) {
  const std::string text(Trim(ReadSetting(kLoggingKey, "RetentionDays")));
  if (text.empty()) return kDefaultRetentionDays;
  int days = -1;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
  if (error != std::errc() || end != text.data() + text.size() || days < 0 || days > kLongestRetentionDays) {
    problem = "\\Logging RetentionDays is no whole number of days from 0 to " + std::to_string(kLongestRetentionDays) +
              ": " + text + "; the log files are kept " + std::to_string(kDefaultRetentionDays) + " days";
    return kDefaultRetentionDays;
  }
  return days;
}

std::string WithTrailingSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

}  // namespace

EventReporting::EventReporting(std::unique_ptr<EventSink> sink, Clock& clock)
    : clock_(clock), eventLog_(std::move(sink)), metrics_(clock) {}

void EventReporting::SetupEventLog(const std::filesystem::path& executablePath) noexcept {
  // Windows keeps the category texts in a separate message file. Linux has no
  // such file, so there is never one: events carry bare category numbers.
  try {
    eventLog_.InitLogging(executablePath);
    eventLogEnabled_ = SwitchedOn("LogtoEventLogg");
  } catch (const std::exception& e) {
    eventLogEnabled_ = false;
    eventLogSetupError_ = e.what();
  } catch (...) {
    eventLogEnabled_ = false;
    eventLogSetupError_ = "Unknown error while registering the event source.";
  }
}

void EventReporting::SetupFileLog() noexcept {
  std::string retentionProblem;
  try {
    alwaysLogToFile_ = SwitchedOn("AlwaysLogtoFile");
    const std::filesystem::path folder = CurrentProgramFolders().logs;
    loggDir_ = WithTrailingSlash(folder.string());
    DailyLogger::Options options{.retentionDays = RetentionDays(retentionProblem),
                                 .refused = [this](const std::string& text) { ReportWithoutFiles(text); }};
    logger_ = std::make_unique<DailyLogger>(MakeOwnFolder(folder, kLogFolderMode), clock_, std::move(options));
  } catch (const std::exception& e) {
    logger_.reset();
    alwaysLogToFile_ = false;
    ReportWithoutFiles(std::string("Error creating LoggComponent!\r\rLogging to file has been disabled.\r\r") +
                       e.what());
  }
  if (!retentionProblem.empty()) LogError(retentionProblem, "GeneralError_", 0);
}

void EventReporting::ReportWithoutFiles(const std::string& text) noexcept {
  // Whatever LogtoEventLogg says: the files this would have gone to are out of reach.
  eventLog_.LogWarning(text, 0);
  try {
    std::cerr << "vardbro: " << text << std::endl;
  } catch (...) {
    // The system log has it.
  }
}

void EventReporting::LogError(std::string_view text, std::string_view filePrefix, uint16_t category) noexcept {
  // Each step on its own: a failing one must not keep the report from the others.
  if (eventLogEnabled_) eventLog_.LogWarning(text, category);
  AddToMessageList(std::to_string(category) + " - " + std::string(text));
  if (!filePrefix.empty() && (!eventLogEnabled_ || alwaysLogToFile_) && logger_ != nullptr) {
    logger_->Log(filePrefix, text);
  }
}

void EventReporting::AddToMessageList(std::string line) noexcept {
  try {
    std::shared_lock lock(messageListMutex_);
    if (addInfo_) addInfo_(std::move(line));
  } catch (...) {
    // The message list is only a view of what happens; the files still get the reports.
  }
}

void EventReporting::SetMessageList(std::function<void(std::string)> addInfo) {
  std::unique_lock lock(messageListMutex_);
  addInfo_ = std::move(addInfo);
}

}  // namespace vardbro
