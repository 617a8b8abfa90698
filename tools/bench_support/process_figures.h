#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

// What the in-process benchmarks read off their own run.
namespace vardbro::bench {

using SteadyClock = std::chrono::steady_clock;

inline double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// A figure of a process's /proc/<process>/status in KiB ("VmHWM": the peak
// resident set so far, "VmRSS": the resident set now), of this process by
// default; -1 when it cannot be read.
inline long StatusKiB(const std::string& field, const std::string& process = "self") {
  std::ifstream status("/proc/" + process + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::atol(line.c_str() + field.size() + 1);
  }
  return -1;
}

}  // namespace vardbro::bench
