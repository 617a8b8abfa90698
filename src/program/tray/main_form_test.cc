/*
 * Tests drive the model on a real EventLoop. Tasks posted at fixed offsets look at its state
 * before and after its own timers fire, and recording doubles log switch calls, scheduler work,
 * opened folders, reports and service stops. Most tests run the loop on the test thread until a
 * posted task quits it. The click test runs the loop on its own thread and holds a mutex that
 * blocks the click's work, so the busy state can be observed.
 */
#include "program/tray/main_form.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/program.h"

namespace vardbro {
namespace {

using std::chrono::milliseconds;

// Both switches append to one shared log, so the order across several switches can be compared.
class RecordingSwitch : public ServingSwitch {
 public:
  RecordingSwitch(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void StartServing() override { log_.push_back("start " + name_); }
  void StopServing() override { log_.push_back("stop " + name_); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST(MainFormTest, TheStartTimerTicksVardbroAktivAfterOneSecond) {
  EventLoop loop;
  std::vector<std::string> switched;
  RecordingSwitch server("server", switched), scheduler("scheduler", switched);
  TrayWindowModel form(loop, {"5.0.0", false, "https://tanden.example/ws"});
  form.AttachServing(server);
  form.AttachServing(scheduler);
  form.SetServerListeningProbe([] { return true; });

  // 900 ms falls before the one-second start tick and 1100 ms after it.
  loop.PostDelayed(milliseconds(900), [&] { EXPECT_FALSE(form.Active()); });
  loop.PostDelayed(milliseconds(1100), [&] {
    EXPECT_TRUE(form.Active());
    // Only the switch's line, and already ServerRunning: SetActive overwrites the Activity image
    // that its own AddInfo set.
    EXPECT_EQ(form.Messages(), std::vector<std::string>{"HTTP-Server active"});
    EXPECT_EQ(form.Image(), TrayWindowModel::ServerRunning);
    form.SetActive(false);
    form.SetActive(true);  // ticking again starts everything again
  });
  // Quitting at 1400 ms lets the blink from the re-tick at 1100 ms fire at about 1250 ms; the
  // probe answers true, so the image stays ServerRunning.
  loop.PostDelayed(milliseconds(1400), [&] { loop.Quit(); });
  loop.Run();

  EXPECT_EQ(switched, (std::vector<std::string>{"start server", "start scheduler", "stop scheduler", "stop server",
                                                "start server", "start scheduler"}));
  EXPECT_EQ(form.Messages(),
            (std::vector<std::string>{"HTTP-Server active", "HTTP-Server disabled", "HTTP-Server active"}));
  EXPECT_EQ(form.Image(), TrayWindowModel::ServerRunning);
}

TEST(MainFormTest, ActivityBlinksAndFallsBackToWhatTheServerDoes) {
  EventLoop loop;
  bool listening = false;
  TrayWindowModel form(loop, {});
  form.SetServerListeningProbe([&] { return listening; });
  // Posted with no delay, so the image is checked before the 150 ms blink ends.
  loop.Post([&] {
    form.AddInfo("0 - something");
    EXPECT_EQ(form.Image(), TrayWindowModel::Activity);
  });
  // Past the first blink: the probe answered false, so the icon fell back to ServerStopped.
  loop.PostDelayed(milliseconds(300), [&] {
    EXPECT_EQ(form.Image(), TrayWindowModel::ServerStopped);
    listening = true;
    form.AddInfo("again");
  });
  // The second blink ended at about 450 ms with the probe now true.
  loop.PostDelayed(milliseconds(600), [&] {
    EXPECT_EQ(form.Image(), TrayWindowModel::ServerRunning);
    loop.Quit();
  });
  loop.Run();
}

TEST(MainFormTest, TheListKeepsAtMost101LinesAfterAnAddition) {
  EventLoop loop;
  TrayWindowModel form(loop, {});
  // The loop is never run, so the blink timer stays pending and the destructor cancels it. The
  // first 101 lines all fit because nothing is dropped until the list already exceeds 100.
  for (int i = 1; i <= 101; ++i) form.AddInfo("line " + std::to_string(i));
  EXPECT_EQ(form.Messages().size(), 101u);
  EXPECT_EQ(form.Messages().front(), "line 1");
  form.AddInfo("line 102");
  const auto messages = form.Messages();
  EXPECT_EQ(messages.size(), 101u);
  EXPECT_EQ(messages.front(), "line 2");
  EXPECT_EQ(messages.back(), "line 102");
}

TEST(MainFormTest, TextsFollowTheStartModeAndEndpoint) {
  EventLoop loop;
  // The version text, carriage return included, goes into the caption unchanged.
  TrayWindowModel form(loop, {"4.26.0\rbeta", true, "https://sjunet.example/ws"});
  EXPECT_EQ(form.Caption(), "Norvida Vardbro  version: 4.26.0\rbeta");
  form.Initialize(false);
  EXPECT_EQ(form.StatusPanel(1), "Started as an \"Application\"");
  EXPECT_EQ(form.LastMenuItemCaption(), "Avsluta");
  form.Initialize(true);
  EXPECT_EQ(form.StatusPanel(1), "Started as a \"Service\"");
  EXPECT_EQ(form.LastMenuItemCaption(), "Stoppa");
  EXPECT_EQ(form.StatusPanel(2), "\"SKARP-Sjunet\"");
  EXPECT_EQ(form.StatusPanel(3), "https://sjunet.example/ws");
}

}  // namespace
}  // namespace vardbro

namespace vardbro {
namespace {

// The scheduler's side of the buttons, as the window sees it.
class RecordingWork : public TrayWork {
 public:
  // A non-empty failure makes both fetching and updating throw after the call has been counted.
  void CheckMessagesFromFK() override {
    ++fetches;
    if (!failure.empty()) throw std::runtime_error(failure);
  }
  bool UpdateVardbro() override {
    ++updates;
    if (!failure.empty()) throw std::runtime_error(failure);
    return newVersion;
  }
  std::string CheckConnection() override { return "OK:"; }

  int fetches = 0;
  int updates = 0;
  bool newVersion = false;
  std::string failure;
};

class RecordingOpener : public FolderOpener {
 public:
  // The folder is recorded only when opening succeeds.
  void Open(const std::filesystem::path& folder) override {
    if (!failure.empty()) throw std::runtime_error(failure);
    opened.push_back(folder);
  }
  std::vector<std::filesystem::path> opened;
  std::string failure;
};

// A window with its surroundings recorded: reports, the opened folder and the
// service's stop.
class MainFormButtonsTest : public ::testing::Test {
 protected:
  // Called from form_'s initializer. form_ is declared last, so the loop, opener and report list
  // it captures already exist.
  TrayWindowModel::Environment Surroundings() {
    TrayWindowModel::Environment environment;
    environment.logError = [this](std::string_view text, std::string_view prefix) {
      reports_.push_back(std::string(prefix) + " " + std::string(text));
    };
    environment.loggDir = "/var/log/vardbro/";
    environment.folderOpener = &opener_;
    environment.stopService = [this] { ++serviceStops_; };
    return environment;
  }

  EventLoop loop_;
  RecordingWork work_;
  RecordingOpener opener_;
  std::vector<std::string> reports_;
  int serviceStops_ = 0;
  TrayWindowModel form_{loop_, {"5.0.0", false, ""}, Surroundings()};
};

TEST_F(MainFormButtonsTest, FetchingMessagesRunsTheWorkAndReportsItsError) {
  // Reported rather than thrown, and not counted as a fetch, so two fetches remain from the later
  // calls.
  form_.CheckMessagesFromFK();  // no scheduler attached yet
  form_.AttachTrayWork(work_);
  form_.CheckMessagesFromFK();
  work_.failure = "the database is away";
  EXPECT_NO_THROW(form_.CheckMessagesFromFK());

  EXPECT_EQ(work_.fetches, 2);
  EXPECT_EQ(reports_, (std::vector<std::string>{
                          "MainformError_ Error in CheckMessagesFromFK: no scheduler is attached to the tray window",
                          "MainformError_ Error in CheckMessagesFromFK: the database is away"}));
}

TEST_F(MainFormButtonsTest, UpdatingListsTheCheckAndItsOutcome) {
  struct Case {
    const char* name;
    bool newVersion;
    std::string failure;
    std::vector<std::string> lines;
  };
  const std::string checking = "Kontrollerar om ny version finns tillgänglig...";
  const std::vector<Case> cases = {
      {"no new version", false, "", {checking, "Den senaste versionen körs redan"}},
      {"a new version restarts", true, "", {checking}},
      // The check did not finish: the program does not know it is the latest.
      {"the check fails", false, "the update server does not answer", {checking}},
  };
  form_.AttachTrayWork(work_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model per case keeps each case's lines apart, while work_ counts updates over all
    // three cases.
    TrayWindowModel fresh(loop_, {}, Surroundings());
    fresh.AttachTrayWork(work_);
    work_.newVersion = c.newVersion;
    work_.failure = c.failure;
    if (c.failure.empty()) {
      fresh.UpdateVardbro();
    } else {
      // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the type.
      EXPECT_THROW(
          try { fresh.UpdateVardbro(); } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.failure);
            throw;
          },
          std::runtime_error);
    }
    EXPECT_EQ(fresh.Messages(), c.lines);
  }
  EXPECT_EQ(work_.updates, 3);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(MainFormButtonsTest, TheLogFolderIsOpenedOrTheReasonGiven) {
  form_.OpenLoggDir();
  EXPECT_EQ(opener_.opened, std::vector<std::filesystem::path>{"/var/log/vardbro/"});

  opener_.failure = "xdg-open is not installed";
  EXPECT_THROW(form_.OpenLoggDir(), std::runtime_error);
  // An empty Environment has an empty log directory, which throws runtime_error before the missing
  // opener is looked at.
  TrayWindowModel withoutLogs(loop_, {}, {});
  EXPECT_THROW(withoutLogs.OpenLoggDir(), std::runtime_error);
}

TEST_F(MainFormButtonsTest, ClosingIsRefusedWhileVardbroAktivIsTicked) {
  for (const bool fromService : {false, true}) {
    SCOPED_TRACE(fromService ? "service" : "application");
    form_.Initialize(fromService);
    form_.SetActive(true);
    EXPECT_EQ(form_.Close(), "Vardbro måste först inaktiveras!");
    form_.SetActive(false);
  }
  EXPECT_EQ(serviceStops_, 0);
  // The loop was never told to quit: a task posted now still runs.
  bool ran = false;
  loop_.Post([&] {
    ran = true;
    loop_.Quit();
  });
  loop_.Run();
  EXPECT_TRUE(ran);
}

TEST_F(MainFormButtonsTest, ClosingEndsTheApplicationsLoopOrStopsTheService) {
  form_.Initialize(true);
  // Service mode calls stopService and leaves the loop alone.
  EXPECT_EQ(form_.Close(), std::nullopt);
  EXPECT_EQ(serviceStops_, 1);

  form_.Initialize(false);
  bool laterTaskRan = false;
  loop_.Post([&] { EXPECT_EQ(form_.Close(), std::nullopt); });
  // The close from the first task quits the loop before this 50 ms task, and long before the
  // constructor's one-second start tick.
  loop_.PostDelayed(std::chrono::milliseconds(50), [&] { laterTaskRan = true; });
  loop_.Run();  // returns: the close quit it
  EXPECT_FALSE(laterTaskRan);
  EXPECT_EQ(serviceStops_, 1);
}

// The front end's clicks: one at a time on the loop's thread, busy meanwhile,
// an error kept for the front end to show once.
TEST_F(MainFormButtonsTest, ClicksRunOnTheLoopOneAtATime) {
  std::thread engine([&] { loop_.Run(); });
  std::mutex gate;
  // Holding the gate keeps the first click's work blocked on the loop thread, so it is still busy
  // when the second click is tried.
  std::unique_lock hold(gate);
  std::atomic<bool> onLoopThread{false};

  EXPECT_TRUE(form_.RunClick([&] {
    onLoopThread = loop_.IsLoopThread();
    std::lock_guard wait(gate);
    throw std::runtime_error("the update server does not answer");
  }));
  EXPECT_TRUE(form_.Busy());
  EXPECT_FALSE(form_.RunClick([] { ADD_FAILURE() << "a second click ran while the first worked"; }));
  hold.unlock();

  // The click counts as ended only once Busy() is false, and its error can be taken only after
  // that.
  ASSERT_TRUE(testing::WaitUntil([&] { return !form_.Busy(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(onLoopThread);
  EXPECT_EQ(form_.TakeError(), "the update server does not answer");
  EXPECT_EQ(form_.TakeError(), std::nullopt);

  std::atomic<bool> ran{false};
  EXPECT_TRUE(form_.RunClick([&] { ran = true; }));
  ASSERT_TRUE(testing::WaitUntil([&] { return !form_.Busy(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(ran);
  EXPECT_EQ(form_.TakeError(), std::nullopt);
  loop_.Quit();
  engine.join();
}

TEST_F(MainFormButtonsTest, TheListenerHearsOfEveryShownChangeUntilItIsRemoved) {
  int changes = 0;
  form_.SetChangeListener([&] { ++changes; });
  form_.AddInfo("a line");
  EXPECT_EQ(changes, 1);
  // Two calls to Changed(): one from AddInfo for the switch's line and one at the end of
  // SetActive. Together with "a line" that makes at least three, and no blink fires because the
  // loop is not running.
  form_.SetActive(true);  // its line, then box and image
  EXPECT_GE(changes, 3);
  const int before = changes;
  form_.SetChangeListener({});
  form_.AddInfo("unheard");
  EXPECT_EQ(changes, before);
}

}  // namespace
}  // namespace vardbro
