#include "host/logging/logger.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "util/manual_clock.h"

namespace vardbro {
namespace {

using ::testing::HasSubstr;
using testing::ReadFile;

constexpr LocalDateTime kOctober24{2019, 10, 24, 14, 5, 9};

std::vector<std::string> Lines(const std::string& contents) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = contents.find("\r\n", start)) != std::string::npos; start = end + 2) {
    lines.push_back(contents.substr(start, end - start));
  }
  EXPECT_EQ(start, contents.size()) << "the file ends inside a line";
  return lines;
}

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
      _exit(0);
    }
    close(locked[1]);
    close(release[0]);
    releaseFd_ = release[1];
    char ok = '0';
    (void)!read(locked[0], &ok, 1);
    close(locked[0]);
    if (ok != '1') throw std::runtime_error("the child could not lock " + file.string());
  }
  ~LockingProcess() { Release(); }

  void Release() {
    if (pid_ <= 0) return;
    close(releaseFd_);  // the child's read returns, it exits, the lock goes with it
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int releaseFd_ = -1;
};

TEST(TLoggerTest, OneLinePerReportWithTimeAndTabsForLineBreaks) {
  testing::TempDir dir;
  ManualClock clock(kOctober24);
  TLogger logger(dir.path(), clock);

  logger.Log("GeneralError_", "first\r\nsecond\rthird\nfourth");
  logger.Log("GeneralError_", "Åtgärd för patient");

  EXPECT_EQ(ReadFile(dir / "GeneralError_20191024.log"),
            "14:05:09 first\t\tsecond\tthird\tfourth\r\n"
            "14:05:09 Åtgärd för patient\r\n");
}

TEST(TLoggerTest, EachPrefixAndEachDayHasItsOwnFile) {
  testing::TempDir dir;
  ManualClock clock(LocalDateTime{2019, 10, 24, 23, 59, 59});
  TLogger logger(dir.path(), clock);

  logger.Log("GeneralError_", "before midnight");
  logger.Log("Settings_", "settings");
  clock.Advance(std::chrono::seconds(2));
  logger.Log("GeneralError_", "after midnight");

  EXPECT_EQ(FileNames(dir.path()),
            (std::set<std::string>{"GeneralError_20191024.log", "Settings_20191024.log",
                                   "GeneralError_20191025.log"}));
  EXPECT_EQ(ReadFile(dir / "GeneralError_20191024.log"), "23:59:59 before midnight\r\n");
  EXPECT_EQ(ReadFile(dir / "Settings_20191024.log"), "23:59:59 settings\r\n");
  EXPECT_EQ(ReadFile(dir / "GeneralError_20191025.log"), "00:00:01 after midnight\r\n");
}

TEST(TLoggerTest, AppendsToAFileLeftByAnEarlierRun) {
  testing::TempDir dir;
  testing::WriteFile(dir / "GeneralError_20191024.log", "08:00:00 earlier\r\n");
  ManualClock clock(kOctober24);

  TLogger(dir.path(), clock).Log("GeneralError_", "later");

  EXPECT_EQ(ReadFile(dir / "GeneralError_20191024.log"),
            "08:00:00 earlier\r\n14:05:09 later\r\n");
}

TEST(TLoggerTest, ALockHeldByAnotherProcessThroughAllAttemptsLosesTheLine) {
  testing::TempDir dir;
  const auto file = dir / "GeneralError_20191024.log";
  ManualClock clock(kOctober24);
  TLogger logger(dir.path(), clock);
  LockingProcess holder(file);

  logger.Log("GeneralError_", "lost");
  holder.Release();
  logger.Log("GeneralError_", "kept");

  EXPECT_EQ(ReadFile(file), "14:05:09 kept\r\n");
}

TEST(TLoggerTest, ALockReleasedBeforeTheLastAttemptDelaysTheLineOnly) {
  testing::TempDir dir;
  const auto file = dir / "GeneralError_20191024.log";
  std::optional<LockingProcess> holder(std::in_place, file);
  // Released at the last wait: only the tenth attempt can succeed.
  HookedClock clock([&](int wait) {
    if (wait == 9) holder.reset();
  });
  TLogger logger(dir.path(), clock);

  logger.Log("GeneralError_", "delayed");

  EXPECT_EQ(ReadFile(file), "14:05:09 delayed\r\n");
}

TEST(TLoggerTest, ConcurrentReportsUnderDifferentPrefixesStayWhole) {
  testing::TempDir dir;
  ManualClock clock(kOctober24);
  TLogger logger(dir.path(), clock);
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

  EXPECT_EQ(FileNames(dir.path()).size(), static_cast<size_t>(kThreads));
  for (int t = 0; t < kThreads; ++t) {
    const auto lines = Lines(ReadFile(dir / ("Thread" + std::to_string(t) + "_20191024.log")));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kReports)) << "thread " << t;
    for (int i = 0; i < kReports; ++i) {
      EXPECT_EQ(lines[i], "14:05:09 thread " + std::to_string(t) + " report " +
                              std::to_string(i) + "\t" + padding);
    }
  }
}

TEST(TLoggerTest, RefusesADirectoryItCannotWriteIn) {
  testing::TempDir dir;
  testing::WriteFile(dir / "plain", "");
  for (const auto& directory : {dir / "missing", dir / "plain"}) {
    try {
      TLogger logger(directory);
      ADD_FAILURE() << directory << " was accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(directory.string()));
    }
  }
}

TEST(TLoggerTest, AFileThatCannotBeOpenedIsNotTheCallersProblem) {
  testing::TempDir dir;
  ManualClock clock(kOctober24);
  TLogger logger(dir.path(), clock);
  // A directory where the file should be: every attempt fails.
  std::filesystem::create_directory(dir / "GeneralError_20191024.log");

  logger.Log("GeneralError_", "nowhere to go");
  logger.Log("Settings_", "still working");

  EXPECT_EQ(ReadFile(dir / "Settings_20191024.log"), "14:05:09 still working\r\n");
}

}  // namespace
}  // namespace vardbro
