#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vardbro::testing {

// The real vardbro executable (or any program) run as a child process with
// its own environment: ours without a desktop (DISPLAY, WAYLAND_DISPLAY,
// QT_QPA_PLATFORM), plus `environment`. stdout and stderr go to files in
// `outputDirectory`.
class Program {
 public:
  Program(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
          const std::map<std::string, std::string>& environment, const std::filesystem::path& outputDirectory);
  ~Program();  // kills the child if it still runs
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // The exit code, or nullopt when it has not ended within `limit`. A child
  // killed by a signal gives 128 + the signal.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);

  std::string Stdout() const;
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path stdout_;
  std::filesystem::path stderr_;
};

// Polls `condition` every 50 ms until it holds or `limit` has passed; a bound
// against hanging, not a measurement.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace vardbro::testing
