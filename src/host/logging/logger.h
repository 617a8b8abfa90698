#pragma once

#include <filesystem>
#include <mutex>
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
// Safe to share between threads: one writer at a time, and each report brings
// its own prefix, so concurrent reports of different kinds never trade files.
class TLogger {
 public:
  // Throws std::runtime_error when `logDirectory` is no directory this process
  // can create files in; the message says which and why.
  explicit TLogger(std::filesystem::path logDirectory, Clock& clock = Clock::System());
  TLogger(const TLogger&) = delete;
  TLogger& operator=(const TLogger&) = delete;

  const std::filesystem::path& LogPath() const { return logDirectory_; }

  // Appends `text` to today's file of `prefix`. Never fails to the caller: a
  // line that cannot be written is lost.
  void Log(std::string_view prefix, std::string_view text) noexcept;

 private:
  bool TryAppend(const std::filesystem::path& file, std::string_view line) const;

  const std::filesystem::path logDirectory_;
  Clock& clock_;
  std::mutex mutex_;
};

}  // namespace vardbro
