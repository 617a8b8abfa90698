/*
 * Tests DailyLogger against a temporary directory, with time driven by ManualClock so each
 * expected line starts with a fixed time and each file name carries a fixed day. Lines and
 * FileNames read back what the logger left. HookedClock lets a test act between the logger's
 * waits, and LockingProcess forks a child that really holds an exclusive flock on a log file. The
 * cases cover the line format, files per prefix and per day, appending, lock retries, concurrent
 * prefixes, permissions, refusal of planted files and the retention sweep.
 */
#include "host/logging/logger.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "util/manual_clock.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ReadFile;

// 14:05:09 on 24 October 2019, which gives the "14:05:09 " prefix and the 20191024 day that most
// expectations use.
constexpr LocalDateTime kOctober24{2019, 10, 24, 14, 5, 9};

// Splits on CRLF only, so a bare \r or \n left inside a report would stay inside one element; the
// check below fails when text follows the last CRLF, e.g. "a\r\nb" gives {"a"} with start 3
// against size 4.
std::vector<std::string> Lines(const std::string& contents) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = contents.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(contents.substr(start, end - start));
  }
  EXPECT_EQ(start, contents.size()) << "the file ends inside a line";
  return lines;
}

// Names only, as a set, so tests compare which files exist whatever order the directory lists them
// in.
std::set<std::string> FileNames(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A clock that stands still and lets the test act at each of the logger's waits.
class HookedClock final : public Clock {
 public:
  explicit HookedClock(std::function<void(int waitNumber)> onWait) : onWait_(std::move(onWait)) {}
  TimePoint Now() const override { return inner_.Now(); }
  // The callback runs after each sleep with a count starting at 1, so a test acts between one
  // attempt of the logger and the next.
  void SleepFor(std::chrono::milliseconds duration) override {
    inner_.SleepFor(duration);
    onWait_(++waits_);
  }

 private:
  ManualClock inner_{kOctober24};
  std::function<void(int)> onWait_;
  int waits_ = 0;
};

// Another process that holds an exclusive lock on a file until released.
class LockingProcess {
 public:
  // Two pipes order the processes: the child reports on locked whether open and flock succeeded,
  // then blocks reading release, so the constructor returns only once the lock is held.
  explicit LockingProcess(const std::filesystem::path& file) {
    int locked[2];
    int release[2];
    if (pipe(locked) != 0 || pipe(release) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
      close(locked[0]);
      close(release[1]);  // else the child would keep its own release signal from arriving
      const int fd = open(file.c_str(), O_WRONLY | O_CREAT, 0644);
      const char ok = (fd >= 0 && flock(fd, LOCK_EX) == 0) ? '1' : '0';
      (void)!write(locked[1], &ok, 1);
      char ignored;
      (void)!read(release[0], &ignored, 1);
      // _exit leaves the process without running the atexit handlers and test framework state
      // copied from the parent.
      _exit(0);
    }
    // The parent closes its copies of the child's ends, so a child that dies early makes read see
    // end of file; ok then stays '0' and the constructor throws.
    close(locked[1]);
    close(release[0]);
    releaseFd_ = release[1];
    char ok = '0';
    (void)!read(locked[0], &ok, 1);
    close(locked[0]);
    if (ok != '1') throw std::runtime_error("the child could not lock " + file.string());
  }
  ~LockingProcess() { Release(); }

  // Can be called twice: pid_ becomes -1 after the first call, so an explicit Release followed by
  // the destructor waits for the child only once.
  void Release() {
    if (pid_ <= 0) return;
    close(releaseFd_);  // the child's read returns, it exits, the lock goes with it
    // Waiting for the child makes sure the lock is gone before the test logs again.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
};

// Each line break character becomes one tab, so \r\n gives two tabs while a lone \r or \n gives
// one; UTF-8 text passes unchanged and each report ends in \r\n.
TEST(TLoggerTest, OneLinePerReportWithTimeAndTabsForLineBreaks) {
  testing::TempDir dir;
  ManualClock clock(kOctober24);
  DailyLogger logger(dir.Path(), clock);

  logger.Log("GeneralError_", "first\r\nsecond\rthird\nfourth");
  logger.Log("GeneralError_", "Åtgärd för patient");

  EXPECT_EQ(ReadFile(dir / "GeneralError_20191024.log"),
            "14:05:09 first\t\tsecond\tthird\tfourth\r\n"
            "14:05:09 Åtgärd för patient\r\n");
}

// From 23:59:59, two seconds later is 00:00:01 on the 25th, so the third report opens a new file
// for the same prefix.
TEST(TLoggerTest, EachPrefixAndEachDayHasItsOwnFile) {
  testing::TempDir dir;
  ManualClock clock(LocalDateTime{2019, 10, 24, 23, 59, 59});
  DailyLogger logger(dir.Path(), clock);

  logger.Log("GeneralError_", "before midnight");
  logger.Log("Settings_", "settings");
  clock.Advance(std::chrono::seconds(2));
  logger.Log("GeneralError_", "after midnight");

  EXPECT_EQ(FileNames(dir.Path()),
            (std::set<std::string>{"GeneralError_20191024.log", "Settings_20191024.log", "GeneralError_20191025.log"}));
  EXPECT_EQ(ReadFile(dir / "GeneralError_20191024.log"), "23:59:59 before midnight\r\n");
  EXPECT_EQ(ReadFile(dir / "Settings_20191024.log"), "23:59:59 settings\r\n");
  EXPECT_EQ(ReadFile(dir / "GeneralError_20191025.log"), "00:00:01 after midnight\r\n");
}

TEST(TLoggerTest, AppendsToAFileLeftByAnEarlierRun) {
  testing::TempDir dir;
  testing::WriteFile(dir / "GeneralError_20191024.log", "08:00:00 earlier\r\n");
  ManualClock clock(kOctober24);

  // The logger is a temporary that is destroyed at the end of the statement; the earlier line
  // stays ahead of the new one.
  DailyLogger(dir.Path(), clock).Log("GeneralError_", "later");

  EXPECT_EQ(ReadFile(dir / "GeneralError_20191024.log"), "08:00:00 earlier\r\n14:05:09 later\r\n");
}

// The child holds the lock through every retry, so the first report is dropped without Log
// throwing; after Release the next report is written and is the only line.
TEST(TLoggerTest, ALockHeldByAnotherProcessThroughAllAttemptsLosesTheLine) {
  testing::TempDir dir;
  const auto file = dir / "GeneralError_20191024.log";
  ManualClock clock(kOctober24);
  DailyLogger logger(dir.Path(), clock);
  LockingProcess holder(file);

  logger.Log("GeneralError_", "lost");
  holder.Release();
  logger.Log("GeneralError_", "kept");

  EXPECT_EQ(ReadFile(file), "14:05:09 kept\r\n");
}

TEST(TLoggerTest, ALockReleasedBeforeTheLastAttemptDelaysTheLineOnly) {
  testing::TempDir dir;
  const auto file = dir / "GeneralError_20191024.log";
  // Held in an optional so the hook can destroy it, and its destructor releases the lock, from
  // inside the logger's wait.
  std::optional<LockingProcess> holder(std::in_place, file);
  // Released at the last wait: only the tenth attempt can succeed.
  HookedClock clock([&](int wait) {
    if (wait == 9) holder.reset();
  });
  DailyLogger logger(dir.Path(), clock);

  logger.Log("GeneralError_", "delayed");

  EXPECT_EQ(ReadFile(file), "14:05:09 delayed\r\n");
}

// Each report holds a \n and 300 padding characters, so an interleaved write would show as a
// broken line; each thread has its own prefix and file, whose lines must keep report order.
TEST(TLoggerTest, ConcurrentReportsUnderDifferentPrefixesStayWhole) {
  testing::TempDir dir;
  ManualClock clock(kOctober24);
  DailyLogger logger(dir.Path(), clock);
  constexpr int kThreads = 6;
  constexpr int kReports = 200;
  const std::string padding(300, 'x');

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kReports; ++i) {
        logger.Log("Thread" + std::to_string(t) + "_",
                   "thread " + std::to_string(t) + " report " + std::to_string(i) + "\n" + padding);
      }
    });
  }
  for (auto& thread : threads) thread.join();

  // Six threads must leave exactly six files.
  EXPECT_EQ(FileNames(dir.Path()).size(), static_cast<size_t>(kThreads));
  for (int t = 0; t < kThreads; ++t) {
    const auto lines = Lines(ReadFile(dir / ("Thread" + std::to_string(t) + "_20191024.log")));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kReports)) << "thread " << t;
    for (int i = 0; i < kReports; ++i) {
      EXPECT_EQ(lines[i], "14:05:09 thread " + std::to_string(t) + " report " + std::to_string(i) + "\t" + padding);
    }
  }
}

// Both a missing path and a path naming a plain file must make the constructor throw a
// runtime_error whose text names that path.
TEST(TLoggerTest, RefusesADirectoryItCannotWriteIn) {
  testing::TempDir dir;
  testing::WriteFile(dir / "plain", "");
  for (const auto& directory : {dir / "missing", dir / "plain"}) {
    try {
      DailyLogger logger(directory);
      ADD_FAILURE() << directory << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(directory.string()));
    }
  }
}

// A directory with today's file name makes every open fail; Log must not throw, and the logger
// must still write another prefix.
TEST(TLoggerTest, AFileThatCannotBeOpenedIsNotTheCallersProblem) {
  testing::TempDir dir;
  ManualClock clock(kOctober24);
  DailyLogger logger(dir.Path(), clock);
  // A directory where the file should be: every attempt fails.
  std::filesystem::create_directory(dir / "GeneralError_20191024.log");

  logger.Log("GeneralError_", "nowhere to go");
  logger.Log("Settings_", "still working");

  EXPECT_EQ(ReadFile(dir / "Settings_20191024.log"), "14:05:09 still working\r\n");
}

// The files hold SOAP messages and personal numbers: nobody but the
// program's own group reads them, also when an older version made them 0644.
TEST(TLoggerTest, FilesAreMadeAndKeptReadableByOurGroupOnly) {
  testing::TempDir dir;
  testing::WriteFile(dir / "Settings_20191024.log", "08:00:00 earlier\r\n");
  std::filesystem::permissions(dir / "Settings_20191024.log", std::filesystem::perms(0644));
  // Starts from the looser 0755 directory and 0644 file, which the logger must tighten to 0750 and
  // 0640 while keeping the file's earlier line.
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0755));
  ManualClock clock(kOctober24);
  DailyLogger logger(dir.Path(), clock);

  logger.Log("GeneralError_", "new");
  logger.Log("Settings_", "old");

  const auto mode = [](const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    // The mask keeps the permission bits together with setuid, setgid and sticky; lstat reports on
    // the path itself without following a link.
    return status.st_mode & 07777;
  };
  EXPECT_EQ(mode(dir.Path()), 0750u);
  EXPECT_EQ(mode(dir / "GeneralError_20191024.log"), 0640u);
  EXPECT_EQ(mode(dir / "Settings_20191024.log"), 0640u);
  EXPECT_EQ(ReadFile(dir / "Settings_20191024.log"), "08:00:00 earlier\r\n14:05:09 old\r\n");
}

// Whatever stands in place of today's file and is not a plain file of ours
// (planted to make us write into another file, or to hang us) is never
// written through; it is reported once, and the other files go on.
TEST(TLoggerTest, ALogFileThatIsNotOursIsRefusedNotWrittenThroughAndReportedOnce) {
  // Only the case that gives the file to another user with chown needs root; it is skipped
  // otherwise.
  const bool root = geteuid() == 0;
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& file, const std::filesystem::path& target)> plant;
    const char* reason;
    bool needsRoot;
  };
  // Each case plants something at today's path and gives the exact reason text the refused
  // callback must receive; the hard link gives both names a link count of 2.
  const std::vector<Case> cases = {
      {"a symbolic link", [](const auto& file, const auto& target) { std::filesystem::create_symlink(target, file); },
       "it is a symbolic link", false},
      {"a hard link", [](const auto& file, const auto& target) { std::filesystem::create_hard_link(target, file); },
       "it has other names (hard links)", false},
      {"a FIFO", [](const auto& file, const auto&) { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); },
       "it is not a regular file", false},
      {"a file others may write to",
       [](const auto& file, const auto&) {
         testing::WriteFile(file, "planted\r\n");
         std::filesystem::permissions(file, std::filesystem::perms(0662));
       },
       "others may write to it (mode 0662)", false},
      {"a file of another user",
       [](const auto& file, const auto&) {
         testing::WriteFile(file, "planted\r\n");
         ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
       },
       "it belongs to user id 65534", true},
  };
  for (const Case& planted : cases) {
    SCOPED_TRACE(planted.name);
    if (planted.needsRoot && !root) continue;
    testing::TempDir dir;
    const std::filesystem::path file = dir / "GeneralError_20191024.log";
    const std::filesystem::path target = dir / "kept.txt";
    testing::WriteFile(target, "precious\n");
    planted.plant(file, target);
    ManualClock clock(kOctober24);
    std::vector<std::string> reports;
    // refused collects every report so the test can require exactly one, although two reports go
    // to the refused prefix.
    DailyLogger logger(dir.Path(), clock,
                       {.retentionDays = 0, .refused = [&](const std::string& text) { reports.push_back(text); }});

    logger.Log("GeneralError_", "secret");
    logger.Log("GeneralError_", "secret again");
    logger.Log("Settings_", "elsewhere");

    EXPECT_EQ(ReadFile(target), "precious\n");
    // Only a planted plain file with a single name is read back; reading a FIFO could block, and
    // the link cases are already checked through target.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file)) &&
        std::filesystem::hard_link_count(file) == 1) {
      EXPECT_EQ(ReadFile(file), "planted\r\n");
    }
    EXPECT_THAT(reports,
                ElementsAre("The log file " + file.string() + " is refused and not written: " + planted.reason));
    EXPECT_EQ(ReadFile(dir / "Settings_20191024.log"), "14:05:09 elsewhere\r\n");
  }
}

// Only names of the daily pattern, and only regular files among them, are
// ever removed; the day in the name decides, once a day.
TEST(TLoggerTest, RetentionRemovesOnlyOurDailyFilesOlderThanItsDays) {
  testing::TempDir dir;
  // Each name with whether it must survive: 90 days before 2019-10-24 is 2019-07-26, so 20190726
  // stays and 20190725 is one day too old.
  const std::vector<std::pair<std::string, bool>> files = {
      {"GeneralError_20190726.log", true},   // 90 days back: kept
      {"GeneralError_20190725.log", false},  // 91 days back
      {"Reporter0_20180101.log", false},
      {"Settings_20191024.log", true},
      {"notes20190101.log", true},  // no "_" before the day
      {"GeneralError_20190101.txt", true},
      {"GeneralError_20190101.log.gz", true},
      {"GeneralError_20191301.log", true},   // no such day
      {"General-Error_20190101.log", true},  // not a prefix of ours
      {"_20190101.log", true},
      {"vardbro.reg", true},
  };
  for (const auto& [name, kept] : files) testing::WriteFile(dir / name, "x");
  // A directory and a symbolic link with old daily names must survive, since only regular files
  // are removed.
  std::filesystem::create_directory(dir / "Folder_20190101.log");
  std::filesystem::create_symlink(dir / "vardbro.reg", dir / "Link_20190101.log");
  ManualClock clock(kOctober24);
  DailyLogger logger(dir.Path(), clock, {.retentionDays = 90, .refused = {}});

  logger.Log("GeneralError_", "today");

  for (const auto& [name, kept] : files) EXPECT_EQ(std::filesystem::exists(dir / name), kept) << name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Folder_20190101.log"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "Link_20190101.log"));

  // Not again the same day; the next day's first report sweeps again.
  testing::WriteFile(dir / "Old_20180101.log", "x");
  logger.Log("GeneralError_", "later today");
  EXPECT_TRUE(std::filesystem::exists(dir / "Old_20180101.log"));
  // Ten hours after 14:05:09 is 00:05:09 on the 25th, a new day, so that report sweeps again; the
  // 20191024 file is only one day old and stays.
  clock.Advance(std::chrono::hours(10));
  logger.Log("GeneralError_", "tomorrow");
  EXPECT_FALSE(std::filesystem::exists(dir / "Old_20180101.log"));
  EXPECT_TRUE(std::filesystem::exists(dir / "GeneralError_20191024.log"));
}

// The constructor without options keeps a file from the year 2000.
TEST(TLoggerTest, WithoutRetentionEveryFileStays) {
  testing::TempDir dir;
  testing::WriteFile(dir / "GeneralError_20000101.log", "x");
  ManualClock clock(kOctober24);

  DailyLogger(dir.Path(), clock).Log("GeneralError_", "today");

  EXPECT_TRUE(std::filesystem::exists(dir / "GeneralError_20000101.log"));
}

}  // namespace
}  // namespace vardbro
