#pragma once

#include <filesystem>

#include "program/service/norvidafk.h"

namespace vardbro {

// How the program restarts itself in each run mode; the scheduler and the
// watchdog choose the one of the mode they run in.
class Restarts {
 public:
  virtual ~Restarts() = default;
  // Service mode: under systemd the process ends with the exit status the
  // unit restarts on; elsewhere the restart script of that directory stops
  // and starts the service, returning at once (the stop ends this process).
  virtual void RestartViaBatch(const std::filesystem::path& directory) = 0;
  // Application mode: a new instance takes over and this process ends. Returns
  // only by throwing, when the new instance cannot be started.
  virtual void RestartByHandOver() = 0;
};

// The real restarts of the running program.
class ProcessRestarts final : public Restarts {
 public:
  explicit ProcessRestarts(ServiceModule& module) : module_(module) {}

  void RestartViaBatch(const std::filesystem::path& directory) override;
  void RestartByHandOver() override;

 private:
  ServiceModule& module_;
};

}  // namespace vardbro
