/*
 * Implements the tray window model. Its shown state (switch, message list, image, busy flag,
 * pending click error and timer ids) sits behind mutex_, and each change a front end shows ends
 * with Changed(). Changed() calls the listener under listenerMutex_ only after mutex_ has been
 * released. Timers go through the event loop: the start tick after one second, the activity blink
 * after 150 ms, and clicks at zero delay. Each timer sets its stored id back to 0 when it fires,
 * and the destructor cancels whatever ids remain. Buttons hand their work to the attached TrayWork
 * or the Environment and throw when these are missing.
 */
#include "program/tray/main_form.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace vardbro {

namespace {

constexpr auto kStartDelay = std::chrono::milliseconds(1000);
constexpr auto kActivityBlink = std::chrono::milliseconds(150);

// Rethrows the captured exception to read what() when it derives from std::exception; anything
// else, such as a thrown int, becomes "unknown error". The pointer must hold an exception.
std::string MessageOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& exception) {
    return exception.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace

TrayWindowModel::TrayWindowModel(EventLoop& loop, Texts texts, Environment environment)
    : loop_(loop), texts_(std::move(texts)), environment_(std::move(environment)) {
  // The timer clears its id before switching, so the destructor will not cancel a timer that has
  // already run. SetActive runs outside the lock because it takes mutex_ itself and calls the
  // listener.
  startTimer_ = loop_.PostDelayed(kStartDelay, [this] {
    {
      std::lock_guard lock(mutex_);
      startTimer_ = 0;
    }
    SetActive(true);
  });
}

TrayWindowModel::TrayWindowModel(EventLoop& loop, Texts texts)
    : TrayWindowModel(loop, std::move(texts), Environment{}) {}

TrayWindowModel::~TrayWindowModel() {
  // Clearing the listener first waits for any listener call running on another thread, and no
  // later Changed() reaches the old listener while the timers are cancelled.
  SetChangeListener({});
  std::lock_guard lock(mutex_);
  for (const EventLoop::TimerId timer : {startTimer_, activityTimer_, clickTask_}) loop_.Cancel(timer);
}

void TrayWindowModel::AttachServing(ServingSwitch& serving) { serving_.push_back(&serving); }

void TrayWindowModel::SetServerListeningProbe(std::function<bool()> probe) { serverListening_ = std::move(probe); }

void TrayWindowModel::AttachTrayWork(TrayWork& work) { work_ = &work; }

void TrayWindowModel::SetChangeListener(std::function<void()> listener) {
  std::lock_guard lock(listenerMutex_);
  listener_ = std::move(listener);
}

void TrayWindowModel::Changed() {
  std::lock_guard lock(listenerMutex_);
  if (listener_) listener_();
}

void TrayWindowModel::Initialize(bool fromService) {
  std::lock_guard lock(mutex_);
  fromService_ = fromService;
}

void TrayWindowModel::SetActive(bool ticked) {
  {
    std::lock_guard lock(mutex_);
    // An unchanged value returns before any switch is touched, so ticking twice never starts
    // serving twice.
    if (active_ == ticked) return;
    active_ = ticked;
  }
  if (ticked) {
    for (ServingSwitch* serving : serving_) serving->StartServing();
    AddInfo("HTTP-Server active");
  } else {
    // Reverse order: with a server and then a scheduler attached, clearing stops the scheduler
    // before the server.
    for (auto serving = serving_.rbegin(); serving != serving_.rend(); ++serving) (*serving)->StopServing();
    AddInfo("HTTP-Server disabled");
  }
  {
    std::lock_guard lock(mutex_);
    // Written after AddInfo, which set Activity, so the icon shows the new state at once; the
    // blink that AddInfo started later re-reads it from the listening probe.
    image_ = ticked ? ServerRunning : ServerStopped;
  }
  Changed();
}

bool TrayWindowModel::Active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

void TrayWindowModel::AddInfo(std::string line) {
  {
    std::lock_guard lock(mutex_);
    image_ = Activity;
    if (messages_.size() > kMaxMessagesBeforeAddition) messages_.pop_front();
    messages_.push_back(std::move(line));
    // A running blink is not restarted: under a stream of commands the icon
    // settles every 150 ms, and the loop is woken that often at most.
    if (activityTimer_ == 0) activityTimer_ = loop_.PostDelayed(kActivityBlink, [this] { ActivityTimerFired(); });
  }
  Changed();
}

void TrayWindowModel::ActivityTimerFired() {
  // The probe is asked outside the lock; with no probe set, the server counts as not listening and
  // the icon falls back to ServerStopped.
  const bool listening = serverListening_ && serverListening_();
  {
    std::lock_guard lock(mutex_);
    activityTimer_ = 0;
    image_ = listening ? ServerRunning : ServerStopped;
  }
  Changed();
}

std::vector<std::string> TrayWindowModel::Messages() const {
  std::lock_guard lock(mutex_);
  return {messages_.begin(), messages_.end()};
}

void TrayWindowModel::CheckMessagesFromFK() {
  try {
    // Throwing inside the try turns a missing scheduler into a report like any other failure.
    if (work_ == nullptr) throw std::logic_error("no scheduler is attached to the tray window");
    work_->CheckMessagesFromFK();
  } catch (...) {
    if (environment_.logError) {
      environment_.logError("Error in CheckMessagesFromFK: " + MessageOf(std::current_exception()), "MainformError_");
    }
  }
}

void TrayWindowModel::UpdateVardbro() {
  AddInfo("Kontrollerar om ny version finns tillgänglig...");
  // The checking line is already listed when a missing scheduler throws; CheckConnection checks
  // before adding its line.
  if (work_ == nullptr) throw std::logic_error("no scheduler is attached to the tray window");
  // A new version restarts the program: the scheduler has started the
  // service's restart, or the hand-over has ended this process already.
  const bool newProgramInPlace = work_->UpdateVardbro();
  if (!newProgramInPlace) AddInfo("Den senaste versionen körs redan");
}

void TrayWindowModel::CheckConnection() {
  if (work_ == nullptr) throw std::logic_error("no scheduler is attached to the tray window");
  AddInfo("Testar förbindelsen med FK...");
  AddInfo("Förbindelsen med FK: " + work_->CheckConnection());
}

void TrayWindowModel::OpenLoggDir() {
  if (environment_.loggDir.empty()) throw std::runtime_error("there is no log directory");
  if (environment_.folderOpener == nullptr)
    throw std::logic_error("there is no file manager to show the log directory");
  environment_.folderOpener->Open(environment_.loggDir);
}

bool TrayWindowModel::RunClick(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (busy_) return false;
    busy_ = true;
    // busy_ is set and the task posted under one lock, so a second click sees busy until
    // ClickWorkEnded clears it. The work's exception becomes a message rather than escaping into
    // the loop.
    clickTask_ = loop_.PostDelayed(std::chrono::milliseconds(0), [this, work = std::move(work)] {
      std::optional<std::string> error;
      try {
        work();
      } catch (...) {
        error = MessageOf(std::current_exception());
      }
      ClickWorkEnded(std::move(error));
    });
  }
  Changed();
  return true;
}

void TrayWindowModel::ClickWorkEnded(std::optional<std::string> error) {
  {
    std::lock_guard lock(mutex_);
    busy_ = false;
    clickTask_ = 0;
    // Only a failure overwrites clickError_: a later successful click does not erase an error not
    // yet taken.
    if (error) clickError_ = std::move(error);
  }
  Changed();
}

bool TrayWindowModel::Busy() const {
  std::lock_guard lock(mutex_);
  return busy_;
}

std::optional<std::string> TrayWindowModel::TakeError() {
  std::lock_guard lock(mutex_);
  // Returns and clears in one step, so each error reaches the front end once.
  return std::exchange(clickError_, std::nullopt);
}

std::optional<std::string> TrayWindowModel::Close() {
  bool fromService = false;
  {
    std::lock_guard lock(mutex_);
    // Refusal and mode are read under the lock. Quitting or stopping the service happens outside
    // it, and service mode without stopService throws.
    if (active_) return std::string(kCloseRefusal);
    fromService = fromService_;
  }
  if (!fromService) {
    loop_.Quit();
  } else if (environment_.stopService) {
    environment_.stopService();
  } else {
    throw std::logic_error("the tray window has no way to stop the service");
  }
  return std::nullopt;
}

TrayWindowModel::TrayImage TrayWindowModel::Image() const {
  std::lock_guard lock(mutex_);
  return image_;
}

std::string TrayWindowModel::Caption() const { return "Norvida Vardbro  version: " + texts_.programVersion; }

std::string TrayWindowModel::StatusPanel(int panel) const {
  std::lock_guard lock(mutex_);
  switch (panel) {
    case 1:
      return fromService_ ? "Started as a \"Service\"" : "Started as an \"Application\"";
    case 2:
      return texts_.useSjunet ? "\"SKARP-Sjunet\"" : "\"SKARP\"";
    case 3:
      return texts_.endpointAddress;
    default:
      // Panels outside 1 to 3 give an empty text.
      return "";
  }
}

std::string TrayWindowModel::LastMenuItemCaption() const {
  std::lock_guard lock(mutex_);
  return fromService_ ? "Stoppa" : "Avsluta";
}

}  // namespace vardbro
