#include "program/service/child_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace vardbro {

namespace {

constexpr std::string_view kDefaultSearchPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

std::string Describe(const std::vector<std::string>& command) {
  std::string text;
  for (const std::string& word : command) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The argv array for exec; points into `command`, which must outlive it.
std::vector<char*> ArgumentVector(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  return argv;
}

pid_t WaitFor(pid_t child, int& status) {
  pid_t result;
  do {
    result = waitpid(child, &status, 0);
  } while (result < 0 && errno == EINTR);
  return result;
}

// The new program should not inherit what this process has set up for its
// own threads: blocked signals and changed signal dispositions. Only
// async-signal-safe calls, as this runs between fork and exec.
void ResetSignalsInChild() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &defaultAction, nullptr);
}

// Reports the errno of a failed step through the pipe and ends the child.
[[noreturn]] void FailInChild(int reportFd) {
  const int error = errno;
  [[maybe_unused]] const ssize_t ignored = write(reportFd, &error, sizeof error);
  _exit(127);
}

}  // namespace

std::optional<std::filesystem::path> FindProgram(std::string_view name) {
  const char* variable = std::getenv("PATH");
  const std::string_view searchPath =
      (variable != nullptr && *variable != '\0') ? std::string_view(variable) : kDefaultSearchPath;
  size_t start = 0;
  while (start <= searchPath.size()) {
    size_t end = searchPath.find(':', start);
    if (end == std::string_view::npos) end = searchPath.size();
    const std::string_view directory = searchPath.substr(start, end - start);
    if (!directory.empty()) {
      const std::filesystem::path candidate = std::filesystem::path(directory) / name;
      std::error_code error;
      if (std::filesystem::is_regular_file(candidate, error) && access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    start = end + 1;
  }
  return std::nullopt;
}

int RunAndWait(const std::vector<std::string>& command) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv = ArgumentVector(command);
  pid_t child = 0;
  const int error = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::system_error(error, std::generic_category(), "cannot run " + Describe(command));

  int status = 0;
  if (WaitFor(child, status) < 0) {
    throw std::system_error(errno, std::generic_category(), "cannot wait for " + Describe(command));
  }
  if (WIFSIGNALED(status)) {
    throw std::runtime_error(Describe(command) + " was killed by signal " + std::to_string(WTERMSIG(status)));
  }
  return WEXITSTATUS(status);
}

void StartDetached(const std::vector<std::string>& command, const std::filesystem::path& workingDirectory) {
  const std::string description = Describe(command);
  std::vector<char*> argv = ArgumentVector(command);

  // The grandchild reports a failure before exec through this pipe; a
  // successful exec closes it without a word.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot start " + description);
  }
  const pid_t child = fork();
  if (child < 0) {
    const int error = errno;
    close(report[0]);
    close(report[1]);
    throw std::system_error(error, std::generic_category(), "cannot start " + description);
  }
  if (child == 0) {
    // The intermediate child leaves our session and ends at once, so the
    // program is adopted by init and no stop of our process group, terminal
    // or us reaches it.
    close(report[0]);
    if (setsid() < 0) FailInChild(report[1]);
    const pid_t grandchild = fork();
    if (grandchild < 0) FailInChild(report[1]);
    if (grandchild > 0) _exit(0);
    ResetSignalsInChild();
    // Sockets and files of this process must not live on in the program: a
    // listening port kept open by a restart script would block the new
    // instance.
    if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) FailInChild(report[1]);
    if (chdir(workingDirectory.c_str()) != 0) FailInChild(report[1]);
    const int nullFd = open("/dev/null", O_RDWR);
    if (nullFd < 0) FailInChild(report[1]);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
      if (dup2(nullFd, fd) < 0) FailInChild(report[1]);
    }
    if (nullFd > STDERR_FILENO) close(nullFd);
    execv(argv[0], argv.data());
    FailInChild(report[1]);
  }

  close(report[1]);
  int childError = 0;
  ssize_t received;
  do {
    received = read(report[0], &childError, sizeof childError);
  } while (received < 0 && errno == EINTR);
  close(report[0]);
  int status = 0;
  WaitFor(child, status);
  if (received == static_cast<ssize_t>(sizeof childError)) {
    throw std::system_error(childError, std::generic_category(),
                            "cannot start " + description + " in " + workingDirectory.string());
  }
}

}  // namespace vardbro
