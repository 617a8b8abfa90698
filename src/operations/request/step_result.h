#pragma once

#include <utility>

#include "command/reply.h"

namespace vardbro {

// The outcome of a mapping step that can refuse a request: when it fails,
// `reply` is what the command answers (and journals), and nothing more is
// filled or sent.
struct StepResult {
  bool ok = true;
  Reply reply = Reply::Ok();

  static StepResult Ok() { return {}; }
  static StepResult Failed(Reply reply) { return {false, std::move(reply)}; }
};

}  // namespace vardbro
