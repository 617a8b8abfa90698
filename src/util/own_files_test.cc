/*
 * Tests the folder and file ownership checks. MakeOwnFolder must create a folder with its parents
 * and narrow a mode that is too open. It must refuse a folder or parent that another user or group
 * could change, yet accept a sticky folder anyone may write to. WhyNotOurs must give the right
 * reason for a stat record. Each refusal case builds its own temporary tree, plants one condition,
 * and expects an UnsafePath whose message contains the case's reason.
 */
#include "util/own_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "support/temp_dir.h"

namespace vardbro {
namespace {

using ::testing::HasSubstr;

// lstat reports a symbolic link's own mode, not its target's. The 07777 mask drops the file type
// bits and keeps the permission, setuid, setgid and sticky bits. When lstat fails the failure is
// recorded and 0 is returned from the zeroed struct.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(OwnFilesTest, MakesOurFolderWithItsParentsAndNarrowsOneThatIsTooOpen) {
  testing::TempDir directory;
  const auto folder = directory / "a" / "b" / "logs";

  EXPECT_EQ(MakeOwnFolder(folder, 0750), folder);
  // Only checks that no bit beyond 0750 is set, since the umask may leave the new folder narrower
  // still.
  EXPECT_EQ(ModeOf(folder) & ~0750u, 0u);

  // After widening to 0777 the second call must leave exactly 0750 (0777 & 0750).
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  MakeOwnFolder(folder, 0750);
  EXPECT_EQ(ModeOf(folder), 0750u);
  // 0700 already lies within 0750, and the expected 0700 shows that bits are only taken away,
  // never added.
  ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
  MakeOwnFolder(folder, 0750);
  EXPECT_EQ(ModeOf(folder), 0700u) << "a narrower folder stays as it is";
}

// Each way someone else could hold a folder we would write into.
TEST(OwnFilesTest, RefusesAFolderSomeoneElseCouldChange) {
  // Only root can chown to uid 65534, so cases marked needsRoot are skipped otherwise.
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    // Changes the fresh tree before MakeOwnFolder runs; folder itself does not exist yet.
    std::function<void(const std::filesystem::path& parent, const std::filesystem::path& folder)> plant;
    const char* reason;
    bool needsRoot;
  };
  const std::vector<Case> cases = {
      {"a file in the folder's place", [](const auto&, const auto& folder) { testing::WriteFile(folder, ""); },
       "it is not a folder", false},
      {"a symbolic link in the folder's place",
       [](const auto& parent, const auto& folder) {
         std::filesystem::create_directory(parent / "elsewhere");
         // The link points at a folder inside the same tree, which the check after the call
         // inspects.
         std::filesystem::create_directory_symlink(parent / "elsewhere", folder);
       },
       "it is a symbolic link", false},
      {"a parent anyone may change",
       [](const auto& parent, const auto&) { std::filesystem::permissions(parent, std::filesystem::perms(0777)); },
       "others may write to it (mode 0777)", false},
      {"a parent of a group that may change it",
       [](const auto& parent, const auto&) { std::filesystem::permissions(parent, std::filesystem::perms(0770)); },
       "others may write to it (mode 0770)", false},
      {"the folder of another user",
       [](const auto&, const auto& folder) {
         std::filesystem::create_directory(folder);
         // An ASSERT inside the lambda returns only from the lambda, so a failed chown still lets
         // MakeOwnFolder run for this case.
         ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
       },
       "it belongs to user id 65534", true},
      {"a parent of another user",
       [](const auto& parent, const auto&) { ASSERT_EQ(::chown(parent.c_str(), 65534, 65534), 0); },
       "it belongs to user id 65534", true},
      {"a grandparent of another user",
       [](const auto& parent, const auto&) { ASSERT_EQ(::chown(parent.parent_path().c_str(), 65534, 65534), 0); },
       "it belongs to user id 65534", true},
  };
  for (const Case& planted : cases) {
    if (planted.needsRoot && !root) continue;
    SCOPED_TRACE(planted.name);
    // A new temporary directory per case keeps one case's mode or owner changes out of the next.
    testing::TempDir directory;
    const auto parent = directory / "tmp";
    const auto folder = parent / "logs";
    std::filesystem::create_directory(parent);
    planted.plant(parent, folder);
    try {
      MakeOwnFolder(folder, 0750);
      // Reached only when no exception came; any exception other than UnsafePath escapes and fails
      // the whole test.
      ADD_FAILURE() << "accepted";
    } catch (const UnsafePath& refused) {
      EXPECT_THAT(refused.what(), HasSubstr(planted.reason));
    }
    // Holds for every case but only means something for the symbolic link case.
    EXPECT_FALSE(std::filesystem::exists(parent / "elsewhere" / "x"));
  }
}

// A shared temporary directory like /tmp is fine: its sticky bit keeps
// others from renaming or removing what we make in it.
TEST(OwnFilesTest, AStickyFolderAnyoneMayWriteToIsTrusted) {
  testing::TempDir directory;
  const auto shared = directory / "shared";
  std::filesystem::create_directory(shared);
  std::filesystem::permissions(shared, std::filesystem::perms(01777));

  EXPECT_NO_THROW(RequireTrustedFolder(shared));
  EXPECT_NO_THROW(MakeOwnFolder(shared / "logs", 0750));
  // Uses the system's real /tmp rather than a planted one.
  EXPECT_NO_THROW(RequireTrustedFolder("/tmp"));
}

// mode includes the file type bits; why is nullopt where the status is accepted.
struct StatusCase {
  const char* name;
  mode_t mode;
  bool ours;
  nlink_t links;
  std::optional<std::string> why;
};

TEST(OwnFilesTest, WhyAFileIsNotOurs) {
  const std::vector<StatusCase> cases = {
      {"a plain file of ours", S_IFREG | 0600, true, 1, std::nullopt},
      {"readable by others", S_IFREG | 0644, true, 1, std::nullopt},
      {"a folder", S_IFDIR | 0700, true, 1, "it is not a regular file"},
      {"a FIFO", S_IFIFO | 0600, true, 1, "it is not a regular file"},
      {"someone else's", S_IFREG | 0600, false, 1, "it belongs to user id 65534"},
      {"group-writable", S_IFREG | 0660, true, 1, "others may write to it (mode 0660)"},
      {"world-writable", S_IFREG | 0602, true, 1, "others may write to it (mode 0602)"},
      {"hard-linked", S_IFREG | 0600, true, 2, "it has other names (hard links)"},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat status {};
    status.st_mode = c.mode;
    // A synthetic stat record, so no file is made; only mode, owner and link count are filled in.
    status.st_uid = c.ours ? ::geteuid() : 65534;
    status.st_nlink = c.links;
    // The 0644 case expects acceptance, so only write bits for group or others are refused.
    EXPECT_EQ(WhyNotOurs(status), c.why);
  }
}

}  // namespace
}  // namespace vardbro
