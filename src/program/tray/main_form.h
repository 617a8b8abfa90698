#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/serving_switch.h"
#include "program/tray/folder_opener.h"
#include "program/tray/tray_work.h"
#include "util/event_loop.h"

namespace vardbro {

// The tray window's state and behaviour, free of any desktop toolkit: the
// program's switch ("Vardbro aktiv"), its message list, its buttons, the
// closing rules and the texts a front end shows. It lives on the event loop's
// thread: the timers, the buttons' work and the switch run there. A front end
// reads the state from its own thread, forwards clicks through RunClick and
// learns of changes through the change listener; AddInfo may be called from
// any thread.
class TrayWindowModel {
 public:
  enum TrayImage { ServerStopped = 0, ServerRunning = 1, Activity = 2 };

  struct Texts {
    std::string programVersion;
    bool useSjunet = false;
    std::string endpointAddress;
  };

  // What the buttons and the closing reach outside the window.
  struct Environment {
    // The module's report with a file prefix.
    std::function<void(std::string_view text, std::string_view filePrefix)> logError;
    std::filesystem::path loggDir;
    FolderOpener* folderOpener = nullptr;
    // The close in service mode: starts the stop script and ends the process.
    std::function<void()> stopService;
  };

  // Creation: the caption and status panels are set, and one second later the
  // start timer ticks "Vardbro aktiv".
  TrayWindowModel(EventLoop& loop, Texts texts, Environment environment);
  TrayWindowModel(EventLoop& loop, Texts texts);
  ~TrayWindowModel();
  TrayWindowModel(const TrayWindowModel&) = delete;
  TrayWindowModel& operator=(const TrayWindowModel&) = delete;

  // Switched in order when ticked and in reverse order when cleared; attach
  // before the start timer fires.
  void AttachServing(ServingSwitch& serving);
  // Tells the activity timer whether the command server listens.
  void SetServerListeningProbe(std::function<bool()> probe);
  // The scheduler, which does the work of the buttons.
  void AttachTrayWork(TrayWork& work);

  // Called after every change a front end shows (list, box, image, a click's
  // work starting or ending), on the thread that made the change and never
  // under the window's lock; it must only hand the news on to its own thread.
  // When this returns, a call of the previous listener has finished and none
  // will follow.
  void SetChangeListener(std::function<void()> listener);

  void Initialize(bool fromService);

  // "Vardbro aktiv" ticked or cleared.
  void SetActive(bool ticked);
  bool Active() const;

  void AddInfo(std::string line);
  std::vector<std::string> Messages() const;

  // "Hämta meddelanden från FK": the scheduler's normal work at once. Its
  // errors are reported, never thrown.
  void CheckMessagesFromFK();
  // "Uppdatera Vardbro": the forced update check between its two list lines.
  // Its errors reach the caller; the second line then stays out, for the
  // program has not found out whether it is the latest.
  void UpdateVardbro();
  // "Öppna loggmapp...": the log directory in the desktop's file manager.
  void OpenLoggDir();
  // "Testa förbindelsen med FK": the connectivity test, its outcome a line of
  // the list ("Förbindelsen med FK: OK:" or "… ERROR: " and why). Errors
  // outside the test reach the caller.
  void CheckConnection();

  // A front end's click: runs `work` on the loop's thread, one click at a
  // time. Refused (false) while another click's work runs; Busy() until it
  // has ended. An exception it throws waits in TakeError for the front end.
  bool RunClick(std::function<void()> work);
  bool Busy() const;
  std::optional<std::string> TakeError();

  // Every way of closing the window ("Stäng", the menu, the title bar) comes
  // here. Refused while "Vardbro aktiv" is ticked: the text returned is for an
  // information box. Otherwise the program ends: in application mode normally,
  // the event loop quits; in service mode through the stop script.
  std::optional<std::string> Close();

  TrayImage Image() const;
  std::string Caption() const;
  const std::string& ProgramVersion() const { return texts_.programVersion; }
  // Panels 1 (start mode), 2 (environment), 3 (agency endpoint).
  std::string StatusPanel(int panel) const;
  std::string LastMenuItemCaption() const;

  static constexpr size_t kMaxMessagesBeforeAddition = 100;
  static constexpr std::string_view kCloseRefusal = "Vardbro måste först inaktiveras!";
  // Asked before the last menu item closes the window.
  static constexpr std::string_view kCloseQuestion =
      "OBS!\rIngen koppling till FK finns, så länge detta program är avstängt!\r\rAvsluta Norvida Vardbro?";

 private:
  void ActivityTimerFired();
  void ClickWorkEnded(std::optional<std::string> error);
  void Changed();

  EventLoop& loop_;
  const Texts texts_;
  const Environment environment_;
  std::vector<ServingSwitch*> serving_;
  std::function<bool()> serverListening_;
  TrayWork* work_ = nullptr;

  std::mutex listenerMutex_;
  std::function<void()> listener_;

  mutable std::mutex mutex_;
  bool active_ = false;
  bool fromService_ = false;
  std::deque<std::string> messages_;
  TrayImage image_ = ServerStopped;
  bool busy_ = false;
  std::optional<std::string> clickError_;
  EventLoop::TimerId startTimer_ = 0;
  EventLoop::TimerId activityTimer_ = 0;
  EventLoop::TimerId clickTask_ = 0;
};

}  // namespace vardbro
