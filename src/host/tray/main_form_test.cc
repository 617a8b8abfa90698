/*
 * Tests TMainForm. Timing tests run a real EventLoop: delayed posts check the form before and
 * after the one-second start timer and the 150 ms blink, and a final post calls Quit so Run
 * returns. RecordingSwitch appends each start and stop to a shared log, so the order in which the
 * form switches its services can be compared as one list. The remaining tests never run the loop
 * and check the message bound and the texts.
 */
#include "host/tray/main_form.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

using std::chrono::milliseconds;

class RecordingSwitch : public ServingSwitch {
 public:
  // The log is held by reference, so the vector must outlive the switch.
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
  TMainForm form(loop, {"5.0.0", false, "https://tanden.example/ws"});
  form.AttachServing(server);
  form.AttachServing(scheduler);
  form.SetServerListeningProbe([] { return true; });

  // At 900 ms the one-second start timer has not fired yet.
  loop.PostDelayed(milliseconds(900), [&] { EXPECT_FALSE(form.Active()); });
  // At 1100 ms the start timer has fired; its AddInfo gave the only message so far.
  loop.PostDelayed(milliseconds(1100), [&] {
    EXPECT_TRUE(form.Active());
    EXPECT_EQ(form.Messages(), std::vector<std::string>{"HTTP-Server active"});
    EXPECT_EQ(form.Image(), TMainForm::kServerRunning);
    form.SetActive(false);
    form.SetActive(true);  // ticking again starts everything again
  });
  // By 1400 ms the blink posted around 1100 ms has fired and read the probe, which returns true,
  // so the icon is running.
  loop.PostDelayed(milliseconds(1400), [&] { loop.Quit(); });
  loop.Run();

  EXPECT_EQ(switched, (std::vector<std::string>{"start server", "start scheduler", "stop scheduler",
                                                "stop server", "start server", "start scheduler"}));
  EXPECT_EQ(form.Messages(), (std::vector<std::string>{"HTTP-Server active", "HTTP-Server disabled",
                                                       "HTTP-Server active"}));
  EXPECT_EQ(form.Image(), TMainForm::kServerRunning);
}

TEST(MainFormTest, ActivityBlinksAndFallsBackToWhatTheServerDoes) {
  EventLoop loop;
  bool listening = false;
  TMainForm form(loop, {});
  form.SetServerListeningProbe([&] { return listening; });
  // AddInfo shows the activity icon at once, before any blink fires.
  loop.Post([&] {
    form.AddInfo("0 - something");
    EXPECT_EQ(form.Image(), TMainForm::kActivity);
  });
  // At 300 ms the 150 ms blink has fired with the probe false, so the icon is stopped. The probe
  // is then set to true and another blink is posted.
  loop.PostDelayed(milliseconds(300), [&] {
    EXPECT_EQ(form.Image(), TMainForm::kServerStopped);
    listening = true;
    form.AddInfo("again");
  });
  // By 600 ms the second blink has read the probe as true.
  loop.PostDelayed(milliseconds(600), [&] {
    EXPECT_EQ(form.Image(), TMainForm::kServerRunning);
    loop.Quit();
  });
  loop.Run();
}

TEST(MainFormTest, TheListKeepsAtMost101LinesAfterAnAddition) {
  EventLoop loop;
  TMainForm form(loop, {});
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
  // The version text is used unchanged, including its carriage return.
  TMainForm form(loop, {"4.26.0\rbeta", true, "https://sjunet.example/ws"});
  EXPECT_EQ(form.Caption(), "Norvida Vardbro  version: 4.26.0\rbeta");
  form.Initialize(false);
  EXPECT_EQ(form.StatusPanel(1), "Started as an \"Application\"");
  EXPECT_EQ(form.LastMenuItemCaption(), "Avsluta");
  // Initialize may be called again, and the texts follow the latest start mode.
  form.Initialize(true);
  EXPECT_EQ(form.StatusPanel(1), "Started as a \"Service\"");
  EXPECT_EQ(form.LastMenuItemCaption(), "Stoppa");
  EXPECT_EQ(form.StatusPanel(2), "\"SKARP-Sjunet\"");
  EXPECT_EQ(form.StatusPanel(3), "https://sjunet.example/ws");
}

}  // namespace
}  // namespace vardbro
