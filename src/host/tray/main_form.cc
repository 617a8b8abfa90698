/*
 * Keeps the tray window's state behind one mutex: the serving switch, the message list, the icon
 * and two event-loop timer ids. The constructor posts a one-second start timer that calls
 * SetActive(true). SetActive starts the attached ServingSwitch objects in order, or stops them in
 * reverse order, and logs the change through AddInfo. AddInfo shows the activity icon and posts a
 * 150 ms blink; when the blink fires, the icon is taken from the listening probe. The text getters
 * combine the Texts given at construction with the start mode set by Initialize.
 */
#include "host/tray/main_form.h"

#include <ranges>

namespace vardbro {

namespace {

constexpr auto kStartDelay = std::chrono::milliseconds(1000);
constexpr auto kActivityBlink = std::chrono::milliseconds(150);

}  // namespace

TMainForm::TMainForm(EventLoop& loop, Texts texts) : loop_(loop), texts_(std::move(texts)) {
  // The id is set to 0 under the lock before anything else, so a fired start timer no longer shows
  // as pending to the destructor.
  startTimer_ = loop_.PostDelayed(kStartDelay, [this] {
    {
      std::lock_guard lock(mutex_);
      startTimer_ = 0;
    }
    // This call is made outside the lock, because SetActive takes mutex_ itself and std::mutex is
    // not recursive.
    SetActive(true);
  });
}

// Both ids are cancelled under the lock; an id of 0 marks a timer that already fired or was never
// posted.
TMainForm::~TMainForm() {
  std::lock_guard lock(mutex_);
  loop_.Cancel(startTimer_);
  loop_.Cancel(activityTimer_);
}

void TMainForm::AttachServing(ServingSwitch& serving) { serving_.push_back(&serving); }

void TMainForm::SetServerListeningProbe(std::function<bool()> probe) { serverListening_ = std::move(probe); }

void TMainForm::Initialize(bool FromServcice) {
  std::lock_guard lock(mutex_);
  fromService_ = FromServcice;
}

void TMainForm::SetActive(bool ticked) {
  {
    std::lock_guard lock(mutex_);
    // Returning early on no change keeps a repeated tick from starting the switches twice or
    // adding another line.
    if (active_ == ticked) return;
    active_ = ticked;
  }
  // The switches and AddInfo run with the lock released; AddInfo takes mutex_ itself.
  if (ticked) {
    for (ServingSwitch* serving : serving_) serving->StartServing();
    AddInfo("HTTP-Server active");
  } else {
    // Reverse order stops the last-started switch first: with server then scheduler attached, the
    // scheduler stops before the server.
    for (ServingSwitch* serving : serving_ | std::views::reverse) serving->StopServing();
    AddInfo("HTTP-Server disabled");
  }
  // The icon is set after AddInfo, so the running or stopped image replaces the activity icon
  // AddInfo just showed until the pending blink sets it again.
  std::lock_guard lock(mutex_);
  image_ = ticked ? kServerRunning : kServerStopped;
}

bool TMainForm::Active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

void TMainForm::AddInfo(std::string line) {
  std::lock_guard lock(mutex_);
  image_ = kActivity;
  // The size is checked before the push, so up to kMaxMessagesBeforeAddition+1 (101) lines are
  // kept. At 101 lines, an addition drops the oldest and the count stays at 101.
  if (messages_.size() > kMaxMessagesBeforeAddition) messages_.pop_front();
  messages_.push_back(std::move(line));
  // A running blink is not restarted: under a stream of commands the icon
  // settles every 150 ms, and the loop is woken that often at most.
  if (activityTimer_ == 0) activityTimer_ = loop_.PostDelayed(kActivityBlink, [this] { ActivityTimerFired(); });
}

void TMainForm::ActivityTimerFired() {
  // The probe is called before the lock is taken. With no probe set, the server counts as not
  // listening and the icon becomes stopped.
  const bool listening = serverListening_ && serverListening_();
  std::lock_guard lock(mutex_);
  // Clearing the id lets the next AddInfo post a new blink.
  activityTimer_ = 0;
  image_ = listening ? kServerRunning : kServerStopped;
}

std::vector<std::string> TMainForm::Messages() const {
  std::lock_guard lock(mutex_);
  return {messages_.begin(), messages_.end()};
}

TMainForm::TrayImage TMainForm::Image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

std::string TMainForm::Caption() const { return "Norvida Vardbro  version: " + texts_.programVersion; }

// Any panel other than 1, 2 or 3 gives an empty string.
std::string TMainForm::StatusPanel(int panel) const {
  std::lock_guard lock(mutex_);
  switch (panel) {
    case 1:
      return fromService_ ? "Started as a \"Service\"" : "Started as an \"Application\"";
    case 2:
      return texts_.useSjunet ? "\"SKARP-Sjunet\"" : "\"SKARP\"";
    case 3:
      return texts_.endpointAddress;
    default:
      return "";
  }
}

std::string TMainForm::LastMenuItemCaption() const {
  std::lock_guard lock(mutex_);
  return fromService_ ? "Stoppa" : "Avsluta";
}

}  // namespace vardbro
