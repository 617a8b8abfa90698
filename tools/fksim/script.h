#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tanden/model/shared_types.h"

// What a test or an administrator has told the simulator to do instead of
// following its rules: answer an operation with a given text, refuse it with
// a fault, or wait before answering.
namespace vardbro::fksim {

struct ScriptedFault {
  std::string reason;  // the fault string
  tanden::ErrorType error;
};

struct ScriptRule {
  enum class Kind { Answer, Fault, Delay };

  Kind kind = Kind::Answer;
  // The operation's external name ("FK.TV.SubmitClaim.v3"), or "*" for any.
  std::string operation = "*";
  // How many requests the rule serves; 0: every request until reset.
  int times = 1;
  // Answer: an answer element ("FK.TV.…") that replaces the one sent back,
  // or a GetMessage slot ("SubmitClaimResponse.v3") that replaces the queued
  // answer; "{request-id}" in it stands for the request's request-id.
  std::string answer;
  // Answer: `answer` is the whole HTTP body, sent unchecked and as it is
  // (apart from "{request-id}"): an answer that breaks the schema, or no SOAP
  // message at all, as FK should never send one.
  bool raw = false;
  ScriptedFault fault;
  std::chrono::milliseconds delay{0};
};

// Rules in the order they were given; the first that matches serves. A delay
// and an answer or fault may both serve one request. Safe to use from
// several threads.
class Script {
 public:
  void Add(ScriptRule rule);
  // The delay for a request of `operation`, zero when none is scripted.
  std::chrono::milliseconds TakeDelay(const std::string& operation);
  // The scripted answer or fault for it, none when the rules apply.
  std::optional<ScriptRule> TakeOutcome(const std::string& operation);
  void Clear();

 private:
  std::optional<ScriptRule> Take(const std::string& operation, bool delay);

  std::mutex mutex_;
  std::vector<ScriptRule> rules_;
};

}  // namespace vardbro::fksim
