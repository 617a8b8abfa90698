/*
 * Runs an executable as a child process through fork and execve, with our environment minus the
 * desktop variables plus the caller's overrides. The object follows the child through pid_:
 * WaitForExit reaps it and sets pid_ to -1, after which Signal and the destructor leave it alone.
 * Until then, the destructor kills and reaps it. WaitUntil is the polling loop that WaitForExit
 * uses.
 */
#include "support/program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace vardbro::testing {

Program::Program(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, const std::filesystem::path& outputDirectory)
    : stdout_(outputDirectory / "stdout.txt"), stderr_(outputDirectory / "stderr.txt") {
  std::vector<std::string> argv{executable.string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::map<std::string, std::string> env;
  // Each entry splits at its first '=', so "A=b=c" becomes A with the value "b=c"; an entry
  // without '=' is dropped.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const size_t equals = text.find('=');
    if (equals != std::string::npos) env[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Started from a desktop, the program would open its tray window there;
  // it runs headless unless a test names a desktop itself.
  for (const char* desktop : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.erase(desktop);
  // Overrides win: with TZ=UTC inherited and {"TZ", "CET"} given, the child sees TZ=CET.
  for (const auto& [name, value] : environment) env[name] = value;
  std::vector<std::string> envText;
  for (const auto& [name, value] : env) envText.push_back(name + "=" + value);

  // These are built before fork so the child allocates nothing; they point into argv and envText,
  // which must not change before execve.
  std::vector<char*> argvPointers, envPointers;
  for (auto& text : argv) argvPointers.push_back(text.data());
  for (auto& text : envText) envPointers.push_back(text.data());
  argvPointers.push_back(nullptr);
  envPointers.push_back(nullptr);

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // In the child, stdin comes from /dev/null and stdout and stderr go to the truncated files. If
  // execve fails, the child ends through _exit(127), which skips the parent's atexit handlers and
  // stdio buffers, and WaitForExit then reports 127.
  if (pid_ == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(stdout_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(stderr_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(argvPointers[0], argvPointers.data(), envPointers.data());
    ::_exit(127);
  }
}

Program::~Program() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Program::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);  // never kill(-1): the child has been awaited
}

std::optional<int> Program::WaitForExit(std::chrono::milliseconds limit) {
  std::optional<int> code;
  WaitUntil(
      [&] {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        // A child ended by SIGTERM (15) gives 143.
        code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return true;
      },
      limit);
  return code;
}

std::string Program::Stdout() const { return ReadFile(stdout_); }
std::string Program::Stderr() const { return ReadFile(stderr_); }

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition runs at least once even for a zero limit, and once more after each 50 ms sleep
  // until the deadline has passed.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

}  // namespace vardbro::testing
