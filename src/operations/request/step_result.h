#pragma once

#include <string>
#include <utility>

namespace vardbro {

// The outcome of a mapping step that can refuse a request: when it fails,
// `replyText` is what the command answers (and journals), and nothing more
// is filled or sent.
struct StepResult {
  bool ok = true;
  std::string replyText;

  static StepResult Ok() { return {}; }
  static StepResult Failed(std::string replyText) { return {false, std::move(replyText)}; }
};

}  // namespace vardbro
