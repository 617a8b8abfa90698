#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/registry/settings.h"
#include "program/scheduler/scheduler.h"
#include "support/test_module.h"
#include "util/program_folders.h"

namespace vardbro::testing {

// Restarts that are written down instead of done: "batch <directory>" or
// "hand-over". The action, when set, runs next (a hand-over clears "Vardbro
// aktiv"); then the failure, when set, is thrown.
class RecordingRestarts final : public Restarts {
 public:
  // The scripts folder of the run's folders shows as "<scripts folder>".
  void RestartViaBatch(const std::filesystem::path& directory) override {
    Note("batch " +
         (directory == CurrentProgramFolders().scripts ? std::string("<scripts folder>") : directory.string()));
  }
  void RestartByHandOver() override { Note("hand-over"); }

  void OnCall(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    action_ = std::move(action);
  }
  void FailWith(std::string message) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(message);
  }
  std::vector<std::string> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // False when a minute passed without any restart.
  bool WaitForCall() {
    std::unique_lock lock(mutex_);
    return noted_.wait_for(lock, std::chrono::minutes(1), [this] { return !calls_.empty(); });
  }

 private:
  void Note(std::string call) {
    std::function<void()> action;
    std::optional<std::string> failure;
    {
      std::lock_guard lock(mutex_);
      calls_.push_back(std::move(call));
      noted_.notify_all();
      action = action_;
      failure = failure_;
    }
    if (action) action();
    if (failure) throw std::runtime_error(*failure);
  }

  mutable std::mutex mutex_;
  std::condition_variable noted_;
  std::vector<std::string> calls_;
  std::function<void()> action_;
  std::optional<std::string> failure_;
};

// A scheduler on a service module of its own, with recording restarts. The
// settings are written before the module is created and read by it.
class SchedulerFixture : public ::testing::Test {
 protected:
  static void SetTimer(const char* name, const char* value) { WriteSetting("\\Timers", name, value); }

  Scheduler& Create(SchedulerHooks hooks, bool asService = false, SchedulerOptions options = {}) {
    ServiceModule& module = installation_.Create(asService);
    auto restarts = std::make_unique<RecordingRestarts>();
    restarts_ = restarts.get();
    scheduler_ = std::make_unique<Scheduler>(module, std::move(hooks), std::move(restarts), options);
    return *scheduler_;
  }

  // The log file of `prefix` for the day the clock stands at.
  std::string Log(const std::string& prefix) const { return installation_.Log(prefix); }
  static std::string Line(const char* time, const std::string& text) { return std::string(time) + " " + text + "\r\n"; }

  TestModule installation_;
  RecordingRestarts* restarts_ = nullptr;
  std::unique_ptr<Scheduler> scheduler_;
};

}  // namespace vardbro::testing
