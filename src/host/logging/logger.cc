#include "host/logging/logger.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "util/own_files.h"

namespace vardbro {

namespace {

constexpr int kAttempts = 10;
constexpr std::chrono::milliseconds kRetryPause{10};
constexpr mode_t kFileMode = 0640;

std::string LogLine(const LocalDateTime& now, std::string_view text) {
  std::string line = FormatClockTime(now) + " ";
  line.reserve(line.size() + text.size() + 2);
  for (char c : text) line += (c == '\r' || c == '\n') ? '\t' : c;
  line += "\r\n";
  return line;
}

std::string LogFileName(std::string_view prefix, const LocalDateTime& now) {
  return std::string(prefix) + FormatCompactDate(now) + ".log";
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// The day in a name of our daily pattern "<prefix>_YYYYMMDD.log", whose
// prefix is letters, digits and "_"; nullopt for every other name.
std::optional<std::chrono::sys_days> DayOfLogFile(std::string_view name) {
  constexpr std::string_view kSuffix = ".log";
  constexpr size_t kDigits = 8;
  if (!name.ends_with(kSuffix) || name.size() < kSuffix.size() + kDigits + 2) return std::nullopt;
  name.remove_suffix(kSuffix.size());
  const std::string_view digits = name.substr(name.size() - kDigits);
  const std::string_view prefix = name.substr(0, name.size() - kDigits);
  if (prefix.back() != '_') return std::nullopt;
  for (const char c : prefix) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return std::nullopt;
  }
  int number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  const std::chrono::year_month_day day{std::chrono::year(number / 10000),
                                        std::chrono::month(static_cast<unsigned>(number / 100 % 100)),
                                        std::chrono::day(static_cast<unsigned>(number % 100))};
  if (!day.ok()) return std::nullopt;
  return std::chrono::sys_days(day);
}

// Without a trailing "/", which would make lstat look through a symbolic link.
std::filesystem::path WithoutTrailingSlash(const std::filesystem::path& directory) {
  std::string text = directory.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

DailyLogger::DailyLogger(std::filesystem::path logDirectory, Clock& clock, Options options)
    : logDirectory_(WithoutTrailingSlash(logDirectory)), clock_(clock), options_(std::move(options)) {
  try {
    RequireOwnFolder(logDirectory_, kLogFolderMode);
  } catch (const UnsafePath& refused) {
    throw std::runtime_error("The log directory " + logDirectory_.string() + " is refused: " + refused.what());
  }
  if (::access(logDirectory_.c_str(), W_OK | X_OK) != 0) {
    throw std::runtime_error("The log directory " + logDirectory_.string() +
                             " is not writable: " + std::generic_category().message(errno));
  }
}

void DailyLogger::Log(std::string_view prefix, std::string_view text) noexcept {
  try {
    std::lock_guard lock(mutex_);
    // One reading of the clock for both, so a line written at midnight goes to
    // the file of the day its time stamp belongs to.
    const LocalDateTime now = clock_.LocalNow();
    RemoveExpiredFiles(now);
    const std::string line = LogLine(now, text);
    const std::filesystem::path file = logDirectory_ / LogFileName(prefix, now);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      if (TryAppend(file, line) != Append::Failed) return;
      if (attempt < kAttempts) clock_.SleepFor(kRetryPause);
    }
  } catch (...) {
    // A report that cannot be written must not become the caller's failure.
  }
}

DailyLogger::Append DailyLogger::TryAppend(const std::filesystem::path& file, std::string_view line) {
  // O_NONBLOCK: a FIFO planted in place of the file must not hold us up
  // before fstat has shown what it is; it changes nothing for a regular file.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, kFileMode);
  std::optional<std::string> refusal;
  if (fd < 0) {
    struct stat status {};
    if (errno == ELOOP) {
      refusal = "it is a symbolic link";
    } else if (::lstat(file.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      refusal = "it is not a regular file";  // a FIFO without a reader, a folder
    } else {
      return Append::Failed;
    }
  } else {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      ::close(fd);
      return Append::Failed;
    }
    refusal = WhyNotOurs(status);
    // Files of an older version were made 0644.
    if (!refusal && (status.st_mode & 07777 & ~kFileMode) != 0) ::fchmod(fd, kFileMode);
  }
  if (refusal) {
    if (fd >= 0) ::close(fd);
    if (refusedFiles_.insert(file.string()).second && options_.refused) {
      options_.refused("The log file " + file.string() + " is refused and not written: " + *refusal);
    }
    return Append::Refused;
  }
  const bool written = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && WriteAll(fd, line);
  ::close(fd);  // also releases the lock
  return written ? Append::Written : Append::Failed;
}

void DailyLogger::RemoveExpiredFiles(const LocalDateTime& now) {
  const std::string today = FormatCompactDate(now);
  if (today == sweptDay_) return;
  sweptDay_ = today;
  if (options_.retentionDays <= 0) return;
  const std::chrono::sys_days oldestKept =
      std::chrono::sys_days(DateOf(now)) - std::chrono::days(options_.retentionDays);
  try {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(logDirectory_, error)) {
      const auto day = DayOfLogFile(entry.path().filename().string());
      // A symbolic link of the pattern is not one of our files; it stays.
      if (!day || *day >= oldestKept || entry.is_symlink(error) || !entry.is_regular_file(error)) continue;
      std::filesystem::remove(entry.path(), error);
    }
  } catch (const std::exception&) {
    // An unreadable folder keeps its files until tomorrow; today's line still goes out.
  }
}

}  // namespace vardbro
