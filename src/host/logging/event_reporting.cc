#include "host/logging/event_reporting.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <utility>

#include "host/registry/settings.h"
#include "util/temp_directory.h"

namespace vardbro {

namespace {

constexpr std::string_view kLoggingKey = "\\Logging";

// Every value other than exactly "F" leaves a switch on.
bool SwitchedOn(std::string_view valueName) { return ReadSetting(kLoggingKey, valueName) != "F"; }

std::filesystem::path LogDirectoryOrFallback() {
  const std::filesystem::path temporary = TemporaryDirectory();
  const std::filesystem::path preferred = temporary / "NV_Vardbro_LoggDir";
  std::error_code error;
  std::filesystem::create_directories(preferred, error);
  if (error || !std::filesystem::is_directory(preferred, error)) return temporary;
  return preferred;
}

std::string WithTrailingSlash(std::string directory) {
  if (directory.empty() || directory.back() != '/') directory += '/';
  return directory;
}

}  // namespace

EventReporting::EventReporting(std::unique_ptr<EventSink> sink, Clock& clock)
    : clock_(clock), eventLog_(std::move(sink)) {}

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
  try {
    alwaysLogToFile_ = SwitchedOn("AlwaysLogtoFile");
    loggDir_ = WithTrailingSlash(LogDirectoryOrFallback().string());
    logger_ = std::make_unique<TLogger>(loggDir_, clock_);
  } catch (const std::exception& e) {
    alwaysLogToFile_ = false;
    if (eventLogEnabled_) {
      eventLog_.LogWarning(
          std::string("Error creating LoggComponent!\r\rLogging to file has been disabled.\r\r") +
              e.what(),
          0);
    }
  }
}

void EventReporting::Log_Error(std::string_view sError, std::string_view sFile,
                               uint16_t wCategory) noexcept {
  // Each step on its own: a failing one must not keep the report from the others.
  if (eventLogEnabled_) eventLog_.LogWarning(sError, wCategory);
  AddToMessageList(std::to_string(wCategory) + " - " + std::string(sError));
  if (!sFile.empty() && (!eventLogEnabled_ || alwaysLogToFile_) && logger_ != nullptr) {
    logger_->Log(sFile, sError);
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
