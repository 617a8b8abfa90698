#pragma once

#include <QObject>
#include <atomic>
#include <functional>

#include "program/tray/main_form.h"

namespace vardbro {

// Brings the model's changes, made on any thread (commands, the scheduler,
// the event loop), to the GUI thread: each burst of changes becomes one call
// of `refresh` there. The GUI never polls, so a hidden window costs nothing.
class ChangeRelay {
 public:
  // Made on the GUI thread.
  ChangeRelay(TrayWindowModel& form, std::function<void()> refresh);
  // No refresh comes after this.
  ~ChangeRelay();
  ChangeRelay(const ChangeRelay&) = delete;
  ChangeRelay& operator=(const ChangeRelay&) = delete;

 private:
  void Deliver();

  TrayWindowModel& form_;
  const std::function<void()> refresh_;
  QObject receiver_;  // its queued calls go when it goes
  std::atomic<bool> queued_{false};
};

}  // namespace vardbro
