/*
 * Holds scripted rules in one list guarded by a mutex. TakeDelay and TakeOutcome both go through
 * Take, which looks either only at delay rules or only at answer and fault rules.
 */
#include "fksim/script.h"

namespace vardbro::fksim {

void Script::Add(ScriptRule rule) {
  const std::lock_guard lock(mutex_);
  rules_.push_back(std::move(rule));
}

std::chrono::milliseconds Script::TakeDelay(const std::string& operation) {
  const std::optional<ScriptRule> rule = Take(operation, true);
  return rule ? rule->delay : std::chrono::milliseconds(0);
}

std::optional<ScriptRule> Script::TakeOutcome(const std::string& operation) { return Take(operation, false); }

void Script::Clear() {
  const std::lock_guard lock(mutex_);
  rules_.clear();
}

std::optional<ScriptRule> Script::Take(const std::string& operation, bool delay) {
  const std::lock_guard lock(mutex_);
  for (auto rule = rules_.begin(); rule != rules_.end(); ++rule) {
    if ((rule->kind == ScriptRule::Kind::Delay) != delay) continue;
    if (rule->operation != "*" && rule->operation != operation) continue;
    ScriptRule taken = *rule;
    // A rule with times 0 is never counted down and stays until Clear. Otherwise, reaching zero
    // erases it after the copy above was made, so a rule with times 2 serves exactly two requests.
    if (rule->times > 0 && --rule->times == 0) rules_.erase(rule);
    return taken;
  }
  return std::nullopt;
}

}  // namespace vardbro::fksim
