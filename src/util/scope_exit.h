#pragma once

#include <utility>

namespace vardbro {

// Runs `action` when the scope is left, however it is left (a query closed,
// a posting ended, also after an exception). The action must not throw.
template <typename Action>
class ScopeExit {
 public:
  explicit ScopeExit(Action action) : action_(std::move(action)) {}
  ~ScopeExit() { action_(); }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  Action action_;
};

}  // namespace vardbro
