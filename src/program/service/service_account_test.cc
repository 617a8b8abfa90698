/*
 * Tests the account helpers against the test process itself, using a temporary folder that the
 * current user owns. kUs matches that folder's owner and group and kSomeoneElse does not, so each
 * folder check is run once where it passes and once where it must report.
 */
#include "program/service/service_account.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace vardbro {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

const ServiceAccount kUs{geteuid(), getegid()};
// Adding 4242 to the effective IDs gives a user and group that differ from the temporary folder's
// owner.
const ServiceAccount kSomeoneElse{geteuid() + 4242, getegid() + 4242};

TEST(ServiceAccountTest, AnExistingAccountIsTakenAsItIs) {
  // root always exists with user and group 0, so the account is only looked up and nothing has to
  // be made.
  const ServiceAccount root = EnsureServiceAccount("root");
  EXPECT_EQ(root.user, 0u);
  EXPECT_EQ(root.group, 0u);
}

TEST(ServiceAccountTest, TheAccountIsMadeAsASystemUserWithoutALogin) {
  const std::string command = AccountCreationCommand();
  for (const char* part : {"useradd --system", "--home-dir /var/lib/vardbro", "--no-create-home",
                           "--shell /usr/sbin/nologin", " vardbro"}) {
    EXPECT_THAT(command, HasSubstr(part)) << command;
  }
}

// A settings file outside the default folder may share its folder with the
// system; nothing there is handed over, the operator is told what to do.
TEST(ServiceAccountTest, AFolderOtherThanTheDefaultIsOnlyChecked) {
  TempDir folder;
  chmod(folder.Path().c_str(), 0750);
  // The file is not in the default folder, so the folder is only checked; with the right owner and
  // mode 0750 there is nothing to say.
  EXPECT_EQ(GiveSettingsFolder(kUs, folder.Path() / "v.reg"), "");

  const std::string advice = GiveSettingsFolder(kSomeoneElse, folder.Path() / "v.reg");
  EXPECT_THAT(advice, HasSubstr("chown vardbro:vardbro '" + folder.Path().string() + "'"));
  struct stat status {};
  ASSERT_EQ(stat(folder.Path().c_str(), &status), 0);
  // The owner is unchanged: a non-default folder gets advice, never a chown.
  EXPECT_EQ(status.st_uid, kUs.user);

  chmod(folder.Path().c_str(), 0770);  // others could swap the file under the service
  // Group write under 0770 is reported even with the right owner.
  EXPECT_NE(GiveSettingsFolder(kUs, folder.Path() / "v.reg"), "");
}

TEST(ServiceAccountTest, AProgramFolderTheServiceCannotWriteIsReported) {
  TempDir folder;
  chmod(folder.Path().c_str(), 0755);
  EXPECT_EQ(CheckProgramFolderWritable(kUs, folder.Path()), "");
  EXPECT_THAT(CheckProgramFolderWritable(kSomeoneElse, folder.Path()), HasSubstr("chown vardbro:vardbro"));
  // A folder that does not exist is reported too, as a self-update problem.
  EXPECT_THAT(CheckProgramFolderWritable(kUs, folder.Path() / "missing"), HasSubstr("Self-update"));
}

}  // namespace
}  // namespace vardbro
