#include "program/service/old_instance.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>

namespace vardbro {

namespace {

constexpr std::chrono::milliseconds kPollStep{100};
constexpr std::chrono::seconds kLongestWait{10};
constexpr std::chrono::milliseconds kGraceAfterWait{1000};

// The state letter of /proc/<pid>/stat stands after the command name in
// parentheses; the name itself may contain blanks and parentheses.
bool IsZombie(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;  // gone meanwhile, or no /proc: kill() has spoken
  const size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) return false;
  return line[nameEnd + 2] == 'Z';
}

}  // namespace

bool ProcessExists(pid_t pid) {
  if (pid <= 0) return false;
  if (kill(pid, 0) != 0 && errno != EPERM) return false;
  return !IsZombie(pid);
}

void WaitForOldInstance(pid_t pid, Clock& clock, const std::function<bool(pid_t)>& exists) {
  if (pid == 0) return;
  const TimePoint start = clock.Now();
  while (exists(pid) && clock.Now() - start < kLongestWait) clock.SleepFor(kPollStep);
  clock.SleepFor(kGraceAfterWait);
}

}  // namespace vardbro
