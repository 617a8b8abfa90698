#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "util/clock.h"

namespace vardbro {

// The daily file logger. Every report lands in
//   <log directory>/<prefix><YYYYMMDD>.log
// as one line "HH:NN:SS text" + CR LF, where the time and date are the local
// time of the clock and every CR and LF inside the text has become a tab, so a
// report never spans lines.
//
// Files are UTF-8: Swedish characters stay readable with every Linux tool, and
// the rest of the program holds its texts in UTF-8 anyway.
//
// Other programs may hold a log file too (an editor, a second instance). A
// writer takes an exclusive advisory lock (flock) on the file for the moment of
// its write; when another process holds one, the write is tried again 10 ms
// later, ten times in all, and then the line is dropped. Readers such as tail
// or less take no lock and are never in the way.
//
// The files hold SOAP messages and personal numbers: they are made 0640 in a
// folder of our own (0750 at most), and a file is written only when it is a
// regular file of ours with no other name. A symbolic link, a FIFO or someone
// else's file in place of a log file is never written through; it is reported
// once through `refused` and its lines are lost.
//
// Retention: on the first report of each day, the files of the folder named
// "<letters, digits, _>_<YYYYMMDD>.log" whose day lies more than
// `retentionDays` days back are removed; nothing else in the folder is
// touched. 0 keeps every file.
//
// Safe to share between threads: one writer at a time, and each report brings
// its own prefix, so concurrent reports of different kinds never trade files.
// Log folders are the program's user's to write and its group's to read.
inline constexpr mode_t kLogFolderMode = 0750;

struct DailyLoggerOptions {
  int retentionDays = 0;
  std::function<void(const std::string&)> refused;
};

class DailyLogger {
 public:
  using Options = DailyLoggerOptions;

  // Throws std::runtime_error when `logDirectory` is no folder of ours this
  // process can create files in; the message says which and why.
  explicit DailyLogger(std::filesystem::path logDirectory, Clock& clock = Clock::System(), Options options = {});
  DailyLogger(const DailyLogger&) = delete;
  DailyLogger& operator=(const DailyLogger&) = delete;

  const std::filesystem::path& LogPath() const { return logDirectory_; }

  // Appends `text` to today's file of `prefix`. Never fails to the caller: a
  // line that cannot be written is lost.
  void Log(std::string_view prefix, std::string_view text) noexcept;

 private:
  enum class Append { Written, Failed, Refused };
  Append TryAppend(const std::filesystem::path& file, std::string_view line);
  void RemoveExpiredFiles(const LocalDateTime& now);

  const std::filesystem::path logDirectory_;
  Clock& clock_;
  const Options options_;
  std::mutex mutex_;
  std::string sweptDay_;
  std::set<std::string> refusedFiles_;
};

}  // namespace vardbro
