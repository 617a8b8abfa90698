/*
 * Kills the process with SIGKILL once the armed point has been passed the armed number of times,
 * reading VARDBRO_FAIL_POINT only once per process.
 */
#include "util/fail_point.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string>

#include "util/text.h"

namespace vardbro {

namespace {

struct ArmedPoint {
  std::string name;  // empty: none armed
  int pass = 1;
};

ArmedPoint ReadArmedPoint() {
  const char* value = std::getenv("VARDBRO_FAIL_POINT");
  if (value == nullptr) return {};
  const std::string text = value;
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return {text, 1};
  // "kept:2" arms kept for its second pass; a count that does not parse falls back to 1.
  return {text.substr(0, colon), ParseInteger(text.substr(colon + 1)).value_or(1)};
}

}  // namespace

void FailPoint(std::string_view name) {
  static const ArmedPoint kArmed = ReadArmedPoint();
  static std::atomic<int> passes{0};
  if (kArmed.name.empty() || kArmed.name != name) return;
  if (++passes >= kArmed.pass) raise(SIGKILL);
}

}  // namespace vardbro
