#include "host/logging/logger.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace vardbro {

namespace {

constexpr int kAttempts = 10;
constexpr std::chrono::milliseconds kRetryPause{10};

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

}  // namespace

TLogger::TLogger(std::filesystem::path logDirectory, Clock& clock)
    : logDirectory_(std::move(logDirectory)), clock_(clock) {
  std::error_code error;
  if (!std::filesystem::is_directory(logDirectory_, error)) {
    throw std::runtime_error("The log directory " + logDirectory_.string() +
                             " does not exist or is not a directory.");
  }
  if (::access(logDirectory_.c_str(), W_OK | X_OK) != 0) {
    throw std::runtime_error("The log directory " + logDirectory_.string() +
                             " is not writable: " + std::generic_category().message(errno));
  }
}

void TLogger::Log(std::string_view prefix, std::string_view text) noexcept {
  try {
    std::lock_guard lock(mutex_);
    // One reading of the clock for both, so a line written at midnight goes to
    // the file of the day its time stamp belongs to.
    const LocalDateTime now = clock_.LocalNow();
    const std::string line = LogLine(now, text);
    const std::filesystem::path file = logDirectory_ / LogFileName(prefix, now);
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
      if (TryAppend(file, line)) return;
      if (attempt < kAttempts) clock_.SleepFor(kRetryPause);
    }
  } catch (...) {
    // A report that cannot be written must not become the caller's failure.
  }
}

bool TLogger::TryAppend(const std::filesystem::path& file, std::string_view line) const {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool written = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && WriteAll(fd, line);
  ::close(fd);  // also releases the lock
  return written;
}

}  // namespace vardbro
