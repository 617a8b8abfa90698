/*
 * Tests ImagePath quoting and the rules that decide whether a registration is repaired, using a
 * registry file in a temporary folder.
 */
#include "program/service/registration_repair.h"

#include <gtest/gtest.h>

#include "host/registry/settings.h"
#include "support/temp_dir.h"

namespace vardbro {
namespace {

TEST(RegistrationRepairTest, TheSwitchIsAddedWithoutQuotingTwice) {
  EXPECT_EQ(RepairedImagePath("/opt/vardbro/vardbro"), "\"/opt/vardbro/vardbro\" /SERVICE");
  EXPECT_EQ(RepairedImagePath("\"/opt/my vardbro/vardbro\""), "\"/opt/my vardbro/vardbro\" /SERVICE");
  EXPECT_EQ(RepairedImagePath("\"/opt/vardbro/vardbro\" --registry \"/etc/v.reg\""),
            "\"/opt/vardbro/vardbro\" --registry \"/etc/v.reg\" /SERVICE");
}

TEST(RegistrationRepairTest, OnlyARegisteredServiceWithoutTheSwitchIsRepaired) {
  // Registry writes go to this temporary file, so the machine's real settings are left untouched.
  testing::TempDir dir;
  OpenProcessRegistry(dir / "vardbro.reg");
  struct Case {
    // Each case gives the stored ImagePath, whether a repair is expected, and the value expected
    // afterwards.
    const char* imagePath;  // nullptr: no service registered
    bool repaired;
    const char* after;
  } cases[] = {
      {nullptr, false, ""},
      {"", false, ""},
      {"\"/opt/vardbro/vardbro\" /SERVICE", false, "\"/opt/vardbro/vardbro\" /SERVICE"},
      {"/opt/vardbro/vardbro /service", true, "\"/opt/vardbro/vardbro /service\" /SERVICE"},  // case-sensitive
      {"/opt/vardbro/vardbro", true, "\"/opt/vardbro/vardbro\" /SERVICE"},
  };
  for (const auto& c : cases) {
    // Deleting the key first keeps one case's value from leaking into the next.
    RegDeleteKey(RegistryRoot::LocalMachine, kServiceKey);
    if (c.imagePath) RegWriteString(RegistryRoot::LocalMachine, kServiceKey, "ImagePath", c.imagePath);
    EXPECT_EQ(RepairServiceRegistration(), c.repaired) << (c.imagePath ? c.imagePath : "(none)");
    // The first two cases expect an empty read both when no value exists and when an empty value
    // was written.
    EXPECT_EQ(RegReadString(RegistryRoot::LocalMachine, kServiceKey, "ImagePath"), c.after);
  }
}

}  // namespace
}  // namespace vardbro
