#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/tray/serving_switch.h"
#include "util/event_loop.h"

namespace vardbro {

// The tray window's state and behaviour, free of any desktop toolkit: the
// program's switch ("Vardbro aktiv"), its message list and the texts a front
// end shows. It lives on the event loop's thread; AddInfo may be called from
// any thread.
class TMainForm {
 public:
  enum TrayImage { kServerStopped = 0, kServerRunning = 1, kActivity = 2 };

  struct Texts {
    std::string programVersion;
    bool useSjunet = false;
    std::string endpointAddress;
  };

  // Creation: the caption and status panels are set, and one second later the
  // start timer ticks "Vardbro aktiv".
  TMainForm(EventLoop& loop, Texts texts);
  ~TMainForm();
  TMainForm(const TMainForm&) = delete;
  TMainForm& operator=(const TMainForm&) = delete;

  // Switched in order when ticked and in reverse order when cleared; attach
  // before the start timer fires.
  void AttachServing(ServingSwitch& serving);
  // Tells the activity timer whether the command server listens.
  void SetServerListeningProbe(std::function<bool()> probe);

  void Initialize(bool FromServcice);

  // "Vardbro aktiv" ticked or cleared.
  void SetActive(bool ticked);
  bool Active() const;

  void AddInfo(std::string line);
  std::vector<std::string> Messages() const;

  TrayImage Image() const;
  std::string Caption() const;
  // Panels 1 (start mode), 2 (environment), 3 (agency endpoint).
  std::string StatusPanel(int panel) const;
  std::string LastMenuItemCaption() const;

  static constexpr size_t kMaxMessagesBeforeAddition = 100;

 private:
  void ActivityTimerFired();

  EventLoop& loop_;
  const Texts texts_;
  std::vector<ServingSwitch*> serving_;
  std::function<bool()> serverListening_;

  mutable std::mutex mutex_;
  bool active_ = false;
  bool fromService_ = false;
  std::deque<std::string> messages_;
  TrayImage image_ = kServerStopped;
  EventLoop::TimerId startTimer_ = 0;
  EventLoop::TimerId activityTimer_ = 0;
};

}  // namespace vardbro
