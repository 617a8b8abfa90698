/*
 * Tests the settings layer against a fresh registry file in a temporary directory. It covers how
 * keys are composed under the product key and the organisation slots, empty results for missing
 * keys and for the other root, the read limit counted in characters, and when the variant with a
 * default falls back.
 */
#include "host/registry/settings.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vardbro {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // OpenProcessRegistry replaces the process-wide store, so each test starts from its own empty
  // file and does not see values written by earlier tests.
  void SetUp() override { OpenProcessRegistry(dir_ / "vardbro.reg"); }
  testing::TempDir dir_;
};

TEST_F(SettingsTest, SettingsLiveBelowTheProductKeyAndOrganisationSlotsBelowThat) {
  WriteSetting("\\Port", "TcpIPPort", "8080");
  WriteSetting("", "HTTPSERVER", "update.example");
  // The value is written by full path and read back through ReadOrgSetting, which checks that both
  // spell the same key.
  RegWriteString(RegistryRoot::LocalMachine, "SOFTWARE\\Norvida\\Vardbro\\Organisation\\OrgNr3\\DataProvider",
                 "ConnectionString", "cs");

  EXPECT_EQ(RegReadString(RegistryRoot::LocalMachine, "SOFTWARE\\Norvida\\Vardbro\\Port", "TcpIPPort"), "8080");
  EXPECT_EQ(ReadSetting("", "HTTPSERVER"), "update.example");
  EXPECT_EQ(ReadOrgSetting(3, "\\DataProvider", "ConnectionString"), "cs");
  EXPECT_EQ(ReadOrgSetting(4, "\\DataProvider", "ConnectionString"), "");
  EXPECT_EQ(ReadSetting("\\Missing", "Nothing"), "");
  // The same path under CurrentUser is a different key, so the value written under LocalMachine is
  // not found there.
  EXPECT_EQ(RegReadString(RegistryRoot::CurrentUser, "SOFTWARE\\Norvida\\Vardbro\\Port", "TcpIPPort"), "");
}

TEST_F(SettingsTest, ReadsAreCutToTheFirst1024Characters) {
  const std::string longValue(1500, 'x');
  WriteSetting("\\Paths", "Vemla_Path", longValue);
  EXPECT_EQ(ReadSetting("\\Paths", "Vemla_Path"), std::string(1024, 'x'));

  // Characters, not bytes: 1500 "ö" read as 1024 "ö".
  std::string swedish;
  for (int i = 0; i < 1500; ++i) swedish += "ö";
  WriteSetting("\\Paths", "Vemla_Path", swedish);
  // Each "ö" is two UTF-8 bytes but one UTF-16 unit, so 1024 characters are the first 2048 bytes.
  EXPECT_EQ(ReadSetting("\\Paths", "Vemla_Path"), swedish.substr(0, 2 * 1024));
}

TEST_F(SettingsTest, TheDefaultVariantAppliesOnlyToAnEmptyResult) {
  EXPECT_EQ(RegReadString(RegistryRoot::LocalMachine, kProductKey, "HTTPSERVER", "fallback"), "fallback");
  WriteSetting("", "HTTPSERVER", "");
  EXPECT_EQ(RegReadString(RegistryRoot::LocalMachine, kProductKey, "HTTPSERVER", "fallback"), "fallback");
  WriteSetting("", "HTTPSERVER", "chosen");
  EXPECT_EQ(RegReadString(RegistryRoot::LocalMachine, kProductKey, "HTTPSERVER", "fallback"), "chosen");
}

}  // namespace
}  // namespace vardbro
