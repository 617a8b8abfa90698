/*
 * Tests how Tnorvidafk is built and how it starts and stops as a service. Each test uses a
 * temporary registry, a manual clock and a recording event sink. Each test points TMPDIR and the
 * registry at its own directory, and reads log files back by name prefix plus the clock's day. The
 * tests check the start event and the settings report, the tray window appearing and disappearing
 * around ServiceStart and ServiceStop, and that an unparsable registry file shows up in the error
 * log.
 */
#include "host/service/norvidafk.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "host/registry/settings.h"
#include "support/temp_dir.h"
#include "util/manual_clock.h"

namespace vardbro {
namespace {

class NorvidafkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the module exists so its log directory lands below this test's directory, where
    // Log reads; TearDown unsets it so later tests do not inherit it.
    setenv("TMPDIR", dir_.path().c_str(), 1);
    OpenProcessRegistry(dir_ / "vardbro.reg");
  }
  void TearDown() override { unsetenv("TMPDIR"); }

  std::unique_ptr<Tnorvidafk> Create(bool asService) {
    auto sink = std::make_unique<RecordingEventSink>();
    // The raw pointer is kept before ownership moves into the module; it is valid only while that
    // module lives.
    events_ = sink.get();
    return std::make_unique<Tnorvidafk>(
        Tnorvidafk::Environment{asService, "/opt/vardbro/vardbro", dir_ / "vardbro.reg", std::move(sink), &clock_});
  }

  std::string Log(const std::string& prefix) const {
    // The file name is the prefix followed by the manual clock's day, so the fixed clock makes it
    // predictable.
    return testing::ReadFile(dir_ / "NV_Vardbro_LoggDir" / (prefix + "20261212.log"));
  }

  testing::TempDir dir_;
  ManualClock clock_{LocalDateTime{2026, 12, 12, 10, 0, 0}};
  RecordingEventSink* events_ = nullptr;
};

TEST_F(NorvidafkTest, CreationAnnouncesTheStartAndReportsTheSettings) {
  WriteSetting("\\Paths", "Vemla_Path", "/srv/vemla");
  WriteSetting("\\Sjunet", "UseSjunet", "true");  // only "TRUE" selects Sjunet
  const auto module = Create(false);

  // AppDir keeps a trailing slash, the executable name is the last path part, and the Vemla path
  // gains a trailing slash.
  EXPECT_EQ(module->AppDir(), "/opt/vardbro/");
  EXPECT_EQ(module->ApplicationExeName(), "vardbro");
  EXPECT_EQ(module->VemlaDirectory(), "/srv/vemla/");
  EXPECT_FALSE(module->UseSjunet());
  EXPECT_EQ(module->FKRelease(), 5);
  EXPECT_FALSE(module->ProgramVersion().empty());

  ASSERT_FALSE(events_->Events().empty());
  const auto start = events_->Events().front();
  EXPECT_EQ(start.type, EventType::Information);
  EXPECT_EQ(start.category, 1);
  EXPECT_EQ(start.text, "Application started version: " + module->ProgramVersion() +
                            ", Startupdir: /opt/vardbro/, exe-filename: vardbro");

  EXPECT_NE(Log("Settings_").find("Current settings: \tMiljö: SKARP"), std::string::npos);
  // Creation also stores a DWORD of 0 for CertificateRevocation under the current user's internet
  // settings key; the test reads it straight from the store.
  EXPECT_EQ(ProcessRegistry().ReadDWord(
                "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                "CertificateRevocation"),
            0u);
}

TEST_F(NorvidafkTest, AServiceStartIsAnnouncedAsSuchAndReportsReachTheTrayWindow) {
  const auto module = Create(true);
  EXPECT_TRUE(events_->Events().front().text.starts_with("Service started version: "));

  EventLoop loop;
  module->ServiceStart(loop);
  ASSERT_NE(module->MainForm(), nullptr);
  // The status panel exists only after ServiceStart has made the window.
  EXPECT_EQ(module->MainForm()->StatusPanel(1), "Started as a \"Service\"");
  module->Log_Error("Error in something: broken", "GeneralError_", 0);
  // While the window exists, Log_Error also appends "<code> - <text>" to its messages.
  EXPECT_EQ(module->MainForm()->Messages().back(), "0 - Error in something: broken");

  module->ServiceStop();
  EXPECT_EQ(module->MainForm(), nullptr);
  module->Log_Error("after the window", "GeneralError_", 0);  // no window, no crash
  // With no window left, the error still reaches the log file.
  EXPECT_NE(Log("GeneralError_").find("after the window"), std::string::npos);
}

TEST_F(NorvidafkTest, AnUnreadableRegistryIsReportedOnceTheLogsExist) {
  testing::WriteFile(dir_ / "broken.reg", "not a registry\n");
  // The broken store is opened before Create so the module finds it; the parse error can only be
  // written once the log directory exists.
  OpenProcessRegistry(dir_ / "broken.reg");
  const auto module = Create(false);
  EXPECT_NE(Log("GeneralError_").find("cannot be parsed"), std::string::npos);
}

}  // namespace
}  // namespace vardbro
