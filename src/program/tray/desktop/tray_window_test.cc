/*
 * Drives the real window and tray icon against a TrayWindowModel whose event loop runs on an
 * engine thread of its own. The scheduler's work and the folder opener are replaced by recorders.
 * Each test opens a TrayFrontEnd, clicks controls found by objectName, and waits with WaitFor.
 * WaitFor runs the GUI thread's events, and so delivers ChangeRelay's queued refreshes, until the
 * window or the model shows the expected result. RecordingWork can hold its work at a gate so the
 * busy state can be seen. The fixture's teardown destroys the front end, then quits the loop, then
 * joins the engine thread.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "program/tray/desktop/tray_front_end.h"

namespace vardbro {
namespace {

using namespace std::chrono_literals;

// One application for the whole test program, on Qt's offscreen platform
// whatever desktop the tests are started from.
void EnsureApplication() {
  // These are static because QApplication keeps references to argc and argv for its whole life.
  static int argc = 1;
  static char name[] = "vardbro_desktop_test";
  static char* argv[] = {name, nullptr};
  // The lambda runs once per test program. The application is never deleted, so every test shares
  // it.
  static QApplication* application = [] {
    // Set before QApplication is constructed, since the platform is chosen during construction.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    auto* made = new QApplication(argc, argv);
    made->setQuitOnLastWindowClosed(false);
    return made;
  }();
  (void)application;
}

// Runs the GUI thread's events until the condition holds; a bound against
// hanging, not a measurement.
bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    // Gives up after 10 s and returns false; the caller's ASSERT then fails instead of the test
    // hanging.
    if (std::chrono::steady_clock::now() > deadline) return false;
    // Processes events for at most 20 ms per round, then sleeps briefly so polling does not spin.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// The scheduler's side of the buttons; its work can be held at a gate.
class RecordingWork : public TrayWork {
 public:
  void CheckMessagesFromFK() override {
    WaitAtGate();
    ++fetches;
  }
  bool UpdateVardbro() override {
    WaitAtGate();
    ++updates;
    // The failure is thrown after the count, so a failed update is still counted. The exception's
    // text is what the error box must show.
    if (fail) throw std::runtime_error("the update server does not answer");
    // With false, the window lists "Den senaste versionen körs redan", as the button test expects.
    return false;
  }
  std::string CheckConnection() override {
    WaitAtGate();
    // Records the thread that ran the test so the test can check it was not the GUI thread.
    connectionThread = std::this_thread::get_id();
    ++connectionTests;
    std::lock_guard lock(mutex_);
    return connectionReply_;
  }
  void AnswerConnectionTest(std::string reply) {
    std::lock_guard lock(mutex_);
    connectionReply_ = std::move(reply);
  }
  void Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    released_.notify_all();
  }

  std::atomic<int> fetches{0};
  std::atomic<int> updates{0};
  std::atomic<bool> fail{false};
  std::atomic<int> connectionTests{0};
  std::atomic<std::thread::id> connectionThread{};

 private:
  void WaitAtGate() {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups; Release clears held_ under the same mutex
    // before notifying.
    released_.wait(lock, [this] { return !held_; });
  }
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  // The reply used until a test sets another one through AnswerConnectionTest.
  std::string connectionReply_ = "OK:";
};

class RecordingOpener : public FolderOpener {
 public:
  void Open(const std::filesystem::path& folder) override {
    std::lock_guard lock(mutex_);
    opened_.push_back(folder);
  }
  std::vector<std::filesystem::path> Opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::filesystem::path> opened_;
};

// The window on a model whose loop runs on an engine thread of its own, as
// in the program.
class TrayWindowTest : public ::testing::Test {
 protected:
  TrayWindowTest() {
    EnsureApplication();
    // The work is attached before the loop thread starts and before any Open, so the first click
    // already reaches the recorder.
    form_.AttachTrayWork(work_);
    engine_ = std::thread([this] {
      loop_.Run();
      // Set only after Run returns, so a test can tell that closing the window ended the model's
      // loop.
      loopEnded_ = true;
    });
  }
  ~TrayWindowTest() override {
    // The front end goes first so its ChangeRelay stops listening while the loop still runs. Then
    // the loop quits, and joining waits for the engine thread.
    frontEnd_.reset();
    loop_.Quit();
    engine_.join();
  }

  TrayFrontEnd& Open(bool fromService = false) {
    form_.Initialize(fromService);
    frontEnd_ = std::make_unique<TrayFrontEnd>(form_);
    return *frontEnd_;
  }
  MainWindow& Window() { return frontEnd_->Window(); }
  template <typename Widget>
  Widget& Control(const char* name) {
    auto* control = Window().findChild<Widget*>(name);
    if (control == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return *control;
  }
  QString ListText() { return Control<QPlainTextEdit>("Listbox1").toPlainText(); }
  bool ListShows(const char* line) { return ListText().split('\n').contains(QString::fromUtf8(line)); }
  // The message box the window shows now, if any.
  QMessageBox* Box() {
    for (QMessageBox* box : Window().findChildren<QMessageBox*>()) {
      if (box->isVisible()) return box;
    }
    return nullptr;
  }
  QAction* MenuItem(int index) { return frontEnd_->Tray().Menu().actions().at(index); }
  void WaitUntilActive(bool active) {
    ASSERT_TRUE(WaitFor([&] { return Control<QCheckBox>("CheckBox1").isChecked() == active; }));
  }
  void Untick() {
    WaitUntilActive(true);
    Control<QCheckBox>("CheckBox1").click();
    WaitUntilActive(false);
  }

  EventLoop loop_;
  RecordingWork work_;
  RecordingOpener opener_;
  std::atomic<int> serviceStops_{0};
  // Version "5.0.0" and the endpoint are what the caption and status panel 3 must show. The last
  // callback counts service stops for the service-mode tests.
  TrayWindowModel form_{loop_,
                        {"5.0.0", false, "https://tanden.example/ws"},
                        {{}, "/var/log/vardbro/", &opener_, [this] { ++serviceStops_; }}};
  std::atomic<bool> loopEnded_{false};
  std::unique_ptr<TrayFrontEnd> frontEnd_;
  std::thread engine_;
};

TEST_F(TrayWindowTest, ShowsEveryControlWithItsTextsInBothModes) {
  struct Mode {
    bool fromService;
    const char* panel1;
    const char* lastMenuItem;
  };
  // Both modes reopen the same model. Each pass resets the front end at its end, so two windows
  // never exist at once.
  for (const Mode mode :
       {Mode{false, "Started as an \"Application\"", "Avsluta"}, Mode{true, "Started as a \"Service\"", "Stoppa"}}) {
    SCOPED_TRACE(mode.lastMenuItem);
    Open(mode.fromService);
    MainWindow& window = Window();
    EXPECT_EQ(window.objectName(), "MainForm");
    EXPECT_EQ(window.windowTitle(), "Norvida Vardbro  version: 5.0.0");
    // 427 × 225, wider only where the font's texts need it.
    EXPECT_EQ(window.height(), 225);
    // The width follows expandedTo in the constructor: 427, or more when the font's minimum size
    // hint is wider.
    EXPECT_EQ(window.width(), std::max(427, window.minimumSizeHint().width()));
    // Without a notification area (as offscreen) the window is the only way in.
    EXPECT_EQ(window.isVisible(), !QSystemTrayIcon::isSystemTrayAvailable());

    EXPECT_EQ(Control<QCheckBox>("CheckBox1").text(), "Vardbro aktiv");
    EXPECT_EQ(Control<QPushButton>("BitBtn2").text(), "Öppna loggmapp...");
    EXPECT_EQ(Control<QLabel>("Label1").text(), "Meddelanden:");
    auto& list = Control<QPlainTextEdit>("Listbox1");
    EXPECT_EQ(list.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(list.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Control<QPushButton>("BitBtn4").text(), "Hämta meddelanden från FK");
    EXPECT_EQ(Control<QPushButton>("BitBtn3").text(), "Uppdatera Vardbro");
    EXPECT_EQ(Control<QPushButton>("BitBtn1").text(), "Stäng");
    auto& shsref = Control<QRadioButton>("rbshsref");
    auto& wssat = Control<QRadioButton>("rbwssat");
    EXPECT_EQ(shsref.text(), "shsref 1");
    EXPECT_EQ(shsref.toolTip(), "Denna kör vi mot normalt");
    EXPECT_TRUE(shsref.isChecked());
    EXPECT_FALSE(shsref.isEnabled());
    EXPECT_EQ(wssat.text(), "wssat 2");
    EXPECT_EQ(wssat.toolTip(), "Denna kör vi mot om FK vill att vi testar nya saker.");
    EXPECT_FALSE(wssat.isChecked());
    EXPECT_FALSE(wssat.isEnabled());

    auto& statusBar = Control<QStatusBar>("StatusBar1");
    EXPECT_EQ(statusBar.findChild<QLabel*>("StatusBar1Panel1")->text(), mode.panel1);
    EXPECT_EQ(statusBar.findChild<QLabel*>("StatusBar1Panel2")->text(), "\"SKARP\"");
    EXPECT_EQ(statusBar.findChild<QLabel*>("StatusBar1Panel3")->text(), "https://tanden.example/ws");

    EXPECT_EQ(frontEnd_->Tray().Icon().toolTip(), "Norvida Vardbro");
    const auto items = frontEnd_->Tray().Menu().actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "Om...");
    EXPECT_EQ(items[1]->text(), "Visa...");
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), mode.lastMenuItem);
    frontEnd_.reset();
  }
}

TEST_F(TrayWindowTest, TheBoxFollowsTheModelBothWays) {
  Open();
  EXPECT_FALSE(Control<QCheckBox>("CheckBox1").isChecked());
  // The box starts unticked; the model ticks it itself on a start timer, and the change reaches
  // the window through the relay.
  WaitUntilActive(true);  // the start timer
  EXPECT_TRUE(ListShows("HTTP-Server active"));

  Control<QCheckBox>("CheckBox1").click();
  WaitUntilActive(false);
  EXPECT_FALSE(form_.Active());
  EXPECT_TRUE(ListShows("HTTP-Server disabled"));

  // A change made elsewhere (a restart clearing the box) shows as well.
  form_.SetActive(true);
  WaitUntilActive(true);
}

TEST_F(TrayWindowTest, TheButtonsRunTheirWorkOffTheGuiThread) {
  Open();
  Control<QPushButton>("BitBtn4").click();
  ASSERT_TRUE(WaitFor([&] { return work_.fetches == 1 && !form_.Busy(); }));

  // The window hears of the end of the work after the model: a click on a
  // button it has not enabled again yet is lost.
  ASSERT_TRUE(WaitFor([&] { return Control<QPushButton>("BitBtn3").isEnabled(); }));
  Control<QPushButton>("BitBtn3").click();
  ASSERT_TRUE(WaitFor([&] { return ListShows("Den senaste versionen körs redan"); }));
  EXPECT_TRUE(ListShows("Kontrollerar om ny version finns tillgänglig..."));
  EXPECT_EQ(work_.updates, 1);

  ASSERT_TRUE(WaitFor([&] { return Control<QPushButton>("BitBtn2").isEnabled(); }));
  Control<QPushButton>("BitBtn2").click();
  ASSERT_TRUE(WaitFor([&] { return !opener_.Opened().empty(); }));
  // The folder is passed to the opener exactly as given to the model.
  EXPECT_EQ(opener_.Opened(), std::vector<std::filesystem::path>{"/var/log/vardbro/"});
}

// The connectivity test runs off the GUI thread, and its outcome, FK's
// acceptance or the error the test met, shows in the list.
TEST_F(TrayWindowTest, TheConnectivityTestShowsItsOutcomeInTheList) {
  Open();
  auto& button = Control<QPushButton>("BitBtn5");
  EXPECT_EQ(button.text(), "Testa förbindelsen med FK");
  // Both a success reply and an error reply must appear in the list unchanged, after the same
  // prefix.
  for (const std::string reply : {"OK:", "ERROR: SoapTransportError error raised, with message: no route to FK"}) {
    SCOPED_TRACE(reply);
    work_.AnswerConnectionTest(reply);
    // Waits until the button is enabled again, because a click on a disabled button does nothing.
    ASSERT_TRUE(WaitFor([&] { return button.isEnabled(); }));
    button.click();
    ASSERT_TRUE(WaitFor([&] { return ListShows(("Förbindelsen med FK: " + reply).c_str()); }));
  }
  EXPECT_TRUE(ListShows("Testar förbindelsen med FK..."));
  EXPECT_EQ(work_.connectionTests, 2);
  // The work must not have run on the thread that clicked.
  EXPECT_NE(work_.connectionThread.load(), std::this_thread::get_id());
}

TEST_F(TrayWindowTest, WhileAClicksWorkRunsTheButtonsWaitAndTheGuiAnswers) {
  Open();
  work_.Hold();
  Control<QPushButton>("BitBtn4").click();
  // The GUI thread is free: it handles the click's aftermath and more events.
  QCoreApplication::processEvents();
  for (const char* name : {"BitBtn4", "BitBtn5", "BitBtn3", "BitBtn2", "CheckBox1"}) {
    EXPECT_FALSE(Control<QWidget>(name).isEnabled()) << name;
  }
  // Stäng is not tied to the busy state, so the window can still be closed.
  EXPECT_TRUE(Control<QPushButton>("BitBtn1").isEnabled());
  // This click hits a disabled button, so after the release the fetch count is still 1.
  Control<QPushButton>("BitBtn4").click();  // disabled: no second run
  // Messages from elsewhere still reach the list while the work is held.
  form_.AddInfo("a command meanwhile");
  ASSERT_TRUE(WaitFor([&] { return ListShows("a command meanwhile"); }));

  work_.Release();
  ASSERT_TRUE(WaitFor([&] { return Control<QPushButton>("BitBtn4").isEnabled(); }));
  EXPECT_EQ(work_.fetches, 1);
}

TEST_F(TrayWindowTest, AnUpdateThatFailsIsShownInAnErrorBox) {
  Open();
  work_.fail = true;
  Control<QPushButton>("BitBtn3").click();
  // The exception from the work reaches the window as an error that Refresh shows in a Critical
  // box.
  ASSERT_TRUE(WaitFor([&] { return Box() != nullptr; }));
  EXPECT_EQ(Box()->icon(), QMessageBox::Critical);
  EXPECT_EQ(Box()->text(), "the update server does not answer");
  EXPECT_TRUE(ListShows("Kontrollerar om ny version finns tillgänglig..."));
  // The success line must be absent, so a failure is not reported as "already the newest".
  EXPECT_FALSE(ListShows("Den senaste versionen körs redan"));
}

TEST_F(TrayWindowTest, ClosingWhileVardbroAktivIsTickedIsRefused) {
  Open();
  Window().show();
  // The start timer must have ticked the box first; only then is closing refused.
  WaitUntilActive(true);
  Control<QPushButton>("BitBtn1").click();
  ASSERT_TRUE(WaitFor([&] { return Box() != nullptr; }));
  EXPECT_EQ(Box()->icon(), QMessageBox::Information);
  EXPECT_EQ(Box()->text(), "Vardbro måste först inaktiveras!");
  EXPECT_TRUE(Window().isVisible());
  // A refused close leaves the model's loop running.
  EXPECT_FALSE(loopEnded_);
}

TEST_F(TrayWindowTest, TheMenuAsksAndOnYesEndsTheApplication) {
  Open();
  // Unticked first so the close after Yes is not refused.
  Untick();
  // Index 3 is the last item, after "Om...", "Visa..." and the separator.
  MenuItem(3)->trigger();
  ASSERT_TRUE(WaitFor([&] { return Box() != nullptr; }));
  EXPECT_EQ(Box()->windowTitle(), "Fråga");
  EXPECT_EQ(Box()->icon(), QMessageBox::Question);
  EXPECT_EQ(Box()->text(),
            "OBS!\nIngen koppling till FK finns, så länge detta program är avstängt!\n\nAvsluta Norvida Vardbro?");
  Box()->button(QMessageBox::No)->click();
  ASSERT_TRUE(WaitFor([&] { return Box() == nullptr; }));
  EXPECT_FALSE(loopEnded_);

  MenuItem(3)->trigger();
  ASSERT_TRUE(WaitFor([&] { return Box() != nullptr; }));
  Box()->button(QMessageBox::Yes)->click();
  // In application mode, Yes closes the window and the model's loop ends; the service-stop
  // callback is not called.
  EXPECT_TRUE(WaitFor([&] { return loopEnded_.load(); }));
  EXPECT_EQ(serviceStops_, 0);
}

TEST_F(TrayWindowTest, InServiceModeStaengStopsTheService) {
  Open(true);
  Untick();
  Control<QPushButton>("BitBtn1").click();
  // In service mode Stäng calls the service-stop callback at once, with no question box.
  EXPECT_EQ(serviceStops_, 1);
  EXPECT_EQ(Box(), nullptr);
}

TEST_F(TrayWindowTest, TheListShowsTheNewestLinesUpToItsLimit) {
  Open();
  Window().show();
  for (int i = 1; i <= 150; ++i) form_.AddInfo("line " + std::to_string(i));
  auto& list = Control<QPlainTextEdit>("Listbox1");
  ASSERT_TRUE(WaitFor([&] { return list.toPlainText().endsWith("line 150"); }));
  EXPECT_EQ(list.document()->blockCount(), 101);
  EXPECT_TRUE(list.toPlainText().startsWith("line 50\n"));
  EXPECT_TRUE(list.textCursor().atEnd());
  // The caret's rectangle lies inside the viewport, so the newest line is in view. The scroll bar
  // has also moved off the top.
  EXPECT_TRUE(list.viewport()->rect().contains(list.cursorRect()));  // the newest line in view
  EXPECT_GT(list.verticalScrollBar()->value(), 0);
}

TEST_F(TrayWindowTest, VisaAndTheDoubleClickBringTheWindowBack) {
  Open();
  // "Visa..." shows a hidden window and a double click restores a minimised one. A single click
  // (Trigger) does nothing.
  Window().hide();
  MenuItem(1)->trigger();
  EXPECT_TRUE(Window().isVisible());
  Window().showMinimized();
  emit frontEnd_->Tray().Icon().activated(QSystemTrayIcon::DoubleClick);
  EXPECT_FALSE(Window().isMinimized());
  Window().hide();
  emit frontEnd_->Tray().Icon().activated(QSystemTrayIcon::Trigger);  // a single click is no double click
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(TrayWindowTest, TheAboutBoxTellsTheVersionAndTheComputer) {
  Open();
  MenuItem(0)->trigger();
  auto* about = Window().findChild<QDialog*>("AboutBox");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->windowTitle(), "Om Norvida koppling till Försäkringskassan - Vardbro");
  QStringList texts;
  for (const QLabel* label : about->findChildren<QLabel*>()) texts << label->text();
  char host[HOST_NAME_MAX + 1] = {};
  // Passing one byte less than the buffer leaves the last byte zero, so the name stays terminated
  // even if it is cut short.
  gethostname(host, sizeof host - 1);
  for (const QString& expected :
       {QString("5.0.0"), QString::fromStdString(std::filesystem::current_path().string()), QString::fromUtf8(host)}) {
    EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << " in " << texts.join(" | ").toStdString();
  }
  // The memory row ends in " MB" whenever sysconf gives both values.
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& text) { return text.endsWith(" MB"); }));
}

// The picture is kept in the build tree for a look at the window.
TEST_F(TrayWindowTest, APictureOfTheWindowIsWritten) {
  Open();
  WaitUntilActive(true);
  form_.AddInfo("1 - Timer_FetchAllMessages: 3 meddelanden hämtade från FK");
  form_.AddInfo("0 - Error in CheckMessagesFromFK: the database is away");
  ASSERT_TRUE(WaitFor([&] { return ListShows("0 - Error in CheckMessagesFromFK: the database is away"); }));

  // The picture goes to the folder named by VARDBRO_TEST_ARTIFACTS; the folder is created if
  // needed.
  const std::filesystem::path file = std::filesystem::path(VARDBRO_TEST_ARTIFACTS) / "tray-window.png";
  std::filesystem::create_directories(file.parent_path());
  // grab renders the widget on the offscreen platform, so the image has the window's size.
  const QImage picture = Window().grab().toImage();
  ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
  EXPECT_EQ(picture.size(), Window().size());

  // Text was drawn: the label's area holds dark pixels, not just the window's
  // background.
  const QRect label = Control<QLabel>("Label1").geometry();
  int dark = 0;
  for (int y = label.top(); y <= label.bottom(); ++y) {
    // A pixel counts as dark when its grey value is below 100. More than 20 dark pixels in the
    // label's rectangle means glyphs were drawn.
    for (int x = label.left(); x <= label.right(); ++x) dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
  }
  EXPECT_GT(dark, 20);
}

}  // namespace
}  // namespace vardbro
