/*
 * Tests the module's creation from a test installation: the derived paths and settings, the start
 * event and settings report, a service start whose reports reach the tray window until it is
 * stopped, an unreadable registry reported once the logs exist, and the window's buttons reaching
 * the given tray work.
 */
#include "program/service/norvidafk.h"

#include <gtest/gtest.h>

#include "host/registry/settings.h"
#include "support/test_module.h"

namespace vardbro {
namespace {

TEST(NorvidafkTest, CreationAnnouncesTheStartAndReportsTheSettings) {
  testing::TestModule installation;
  WriteSetting("\\Paths", "Vemla_Path", "/srv/vemla");
  WriteSetting("\\Sjunet", "UseSjunet", "true");  // only "TRUE" selects Sjunet
  ServiceModule& module = installation.Create();

  // AppDir gets a trailing slash added, and Vemla_Path "/srv/vemla" gets one too.
  EXPECT_EQ(module.AppDir(), "/opt/vardbro/");
  EXPECT_EQ(module.ApplicationExeName(), "vardbro");
  EXPECT_EQ(module.VemlaDirectory(), "/srv/vemla/");
  EXPECT_FALSE(module.UseSjunet());
  // The release is 5 here rather than the member's initial 4, which shows that SetFKVersion did
  // set it.
  EXPECT_EQ(module.FKRelease(), 5);
  EXPECT_FALSE(module.ProgramVersion().empty());

  ASSERT_FALSE(installation.Events().Events().empty());
  const auto start = installation.Events().Events().front();
  EXPECT_EQ(start.type, EventType::Information);
  EXPECT_EQ(start.category, 1);
  EXPECT_EQ(start.text, "Application started version: " + module.ProgramVersion() +
                            ", Startupdir: /opt/vardbro/, exe-filename: vardbro");

  EXPECT_NE(installation.Log("Settings_").find("Current settings: \tMiljö: SKARP"), std::string::npos);
  // The constructor wrote 0 to CertificateRevocation under the current user.
  EXPECT_EQ(
      ProcessRegistry().ReadDWord("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                                  "CertificateRevocation"),
      0u);
}

TEST(NorvidafkTest, AServiceStartIsAnnouncedAsSuchAndReportsReachTheTrayWindow) {
  testing::TestModule installation;
  ServiceModule& module = installation.Create(true);
  EXPECT_TRUE(installation.Events().Events().front().text.starts_with("Service started version: "));

  EventLoop loop;
  module.SetAgencyEndpointProbe([] { return std::string("https://fk.example/ws"); });
  module.ServiceStart(loop);
  ASSERT_NE(module.MainForm(), nullptr);
  // Panel 1 reflects ServiceStart's fromService=true. Panel 3 shows the endpoint probe's value, so
  // the probe must be set before the window is created.
  EXPECT_EQ(module.MainForm()->StatusPanel(1), "Started as a \"Service\"");
  EXPECT_EQ(module.MainForm()->StatusPanel(3), "https://fk.example/ws");
  module.LogError("Error in something: broken", "GeneralError_", 0);
  EXPECT_EQ(module.MainForm()->Messages().back(), "0 - Error in something: broken");

  module.ServiceStop();
  EXPECT_EQ(module.MainForm(), nullptr);
  // After ServiceStop the message list is cleared, so this report reaches only the file log.
  module.LogError("after the window", "GeneralError_", 0);  // no window, no crash
  EXPECT_NE(installation.Log("GeneralError_").find("after the window"), std::string::npos);
}

TEST(NorvidafkTest, AnUnreadableRegistryIsReportedOnceTheLogsExist) {
  testing::TestModule installation;
  testing::WriteFile(installation.Dir() / "broken.reg", "not a registry\n");
  // The broken file is opened before Create, so the constructor finds the load problem and logs it
  // once the logs are set up.
  OpenProcessRegistry(installation.Dir() / "broken.reg");
  installation.Create();
  EXPECT_NE(installation.Log("GeneralError_").find("cannot be parsed"), std::string::npos);
}

}  // namespace
}  // namespace vardbro

namespace vardbro {
namespace {

class FailingWork : public TrayWork {
 public:
  void CheckMessagesFromFK() override { throw std::runtime_error("the database is away"); }
  // Returning false makes the window report that the latest version already runs.
  bool UpdateVardbro() override { return false; }
  std::string CheckConnection() override { return "OK:"; }
};

// The window's buttons reach the scheduler given to the module, and their
// errors go where the module reports.
TEST(NorvidafkTest, TheTrayWindowsButtonsReachTheWorkAndReportThroughTheModule) {
  testing::TestModule installation;
  ServiceModule& module = installation.Create();
  FailingWork work;
  // SetTrayWork must come before CreateMainForm, since only windows created afterwards get the
  // work.
  module.SetTrayWork(work);
  EventLoop loop;
  module.CreateMainForm(loop);

  module.MainForm()->CheckMessagesFromFK();
  EXPECT_NE(installation.Log("MainformError_").find("Error in CheckMessagesFromFK: the database is away"),
            std::string::npos);
  EXPECT_EQ(module.MainForm()->Messages().back(), "0 - Error in CheckMessagesFromFK: the database is away");
  module.MainForm()->UpdateVardbro();
  EXPECT_EQ(module.MainForm()->Messages().back(), "Den senaste versionen körs redan");
  // ServiceStop destroys the model while loop is still alive, since the model was built on it.
  module.ServiceStop();  // the window goes before its loop
}

}  // namespace
}  // namespace vardbro
