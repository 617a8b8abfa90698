#include "program/service/program_entry.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <iostream>
#include <thread>

#include "host/config/check_register_keys.h"
#include "host/logging/logger.h"
#include "host/registry/settings.h"
#include "program/service/command_line.h"
#include "program/service/maintenance_scripts.h"
#include "program/service/norvidafk.h"
#include "program/service/old_instance.h"
#include "program/service/registration_repair.h"
#include "program/service/service_account.h"
#include "program/service/systemd_unit.h"
#include "util/event_loop.h"
#include "util/program_folders.h"

namespace vardbro {

namespace {

std::filesystem::path RunningExecutable() { return std::filesystem::read_symlink("/proc/self/exe"); }

// Turns SIGTERM, SIGINT and SIGHUP into a quit of the loop. The signals are
// blocked in every thread (they inherit the mask) and taken here only.
class StopSignals {
 public:
  explicit StopSignals(EventLoop& loop) {
    sigemptyset(&signals_);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals_, signal);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    waiter_ = std::thread([this, &loop] {
      const timespec poll{0, 200'000'000};
      while (!stopping_) {
        if (sigtimedwait(&signals_, nullptr, &poll) > 0) loop.Quit();
      }
    });
  }
  ~StopSignals() {
    stopping_ = true;
    waiter_.join();
  }

 private:
  sigset_t signals_{};
  std::atomic<bool> stopping_{false};
  std::thread waiter_;
};

// Into the system's own unit directory the service is installed for real:
// its account exists and may write the settings; what it cannot be given
// safely is said, not done. A unit written for tests or packaging leaves the
// machine's accounts and folders alone.
void PrepareServiceAccount(const std::filesystem::path& registryFile, const ServiceWritablePaths& writable) {
  const ServiceAccount account = EnsureServiceAccount(kServiceUser);
  for (const std::string& advice :
       {GiveSettingsFolder(account, registryFile), CheckProgramFolderWritable(account, *writable.programFolder)}) {
    if (!advice.empty()) std::cout << "Note: " << advice << '\n';
  }
}

int Install(const CommandLine& commandLine) {
  const std::filesystem::path executable = RunningExecutable();
  RequireHandInstallation(executable);
  // The unit names the settings file only when one was given on the command
  // line; $VARDBRO_REGISTRY does not reach the service.
  const std::filesystem::path registryFile = commandLine.registryFile.value_or(kDefaultRegistryFile);
  const std::string serviceCommand = ServiceCommandLine(executable, commandLine.registryFile);
  const ServiceWritablePaths writable{std::filesystem::absolute(registryFile).parent_path(), executable.parent_path()};
  const std::filesystem::path unitDirectory = SystemdUnitDirectory();
  if (IsSystemUnitDirectory(unitDirectory)) PrepareServiceAccount(registryFile, writable);
  InstallService(unitDirectory, serviceCommand, writable);
  RecordServiceRegistration(serviceCommand);
  std::cout << "Installed " << kServiceName << ".service in " << unitDirectory.string() << '\n';
  return 0;
}

int Uninstall() {
  RequireHandInstallation(RunningExecutable());
  UninstallService(SystemdUnitDirectory());
  ForgetServiceRegistration();
  std::cout << "Removed " << kServiceName << ".service from " << SystemdUnitDirectory().string() << '\n';
  return 0;
}

bool DesktopPresent() {
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// The desktop's loop takes the main thread, the engine's loop a thread of its
// own; whichever ends first ends the other. The window goes before the model
// it shows.
void RunWithDesktop(EventLoop& loop, TrayDesktop& desktop) {
  std::thread engine([&] {
    loop.Run();
    desktop.Quit();
  });
  desktop.Run();
  loop.Quit();
  engine.join();
}

void RunLoops(ServiceModule& module, EventLoop& loop, bool runningAsService, const TrayDesktopFactory& openDesktop) {
  std::unique_ptr<TrayDesktop> desktop;
  if (!runningAsService && openDesktop && module.MainForm() != nullptr && DesktopPresent()) {
    try {
      desktop = openDesktop(*module.MainForm());
    } catch (const std::exception& error) {
      module.LogError(std::string("The tray window is not shown: ") + error.what(), "GeneralError_", 0);
    }
  }
  if (desktop) {
    RunWithDesktop(loop, *desktop);
  } else {
    loop.Run();
  }
}

int RunEngine(const CommandLine& commandLine, bool runningAsService, const EnginePartsFactory& makeParts,
              const TrayDesktopFactory& openDesktop) {
  if (!runningAsService && IsCloseOld(commandLine.arguments)) {
    WaitForOldInstance(CloseOldProcessId(commandLine.arguments), Clock::System());
  }
  EventLoop loop;
  StopSignals stopSignals(loop);
  ServiceModule module({runningAsService, RunningExecutable(), ResolveRegistryFile(commandLine), MakeSyslogEventSink(),
                        &Clock::System()});
  const EngineParts parts = makeParts(module);
  for (const auto& part : parts) module.AddServing(*part);
  if (runningAsService) {
    module.ServiceStart(loop);
  } else {
    module.CreateMainForm(loop);
  }
  RunLoops(module, loop, runningAsService, openDesktop);
  module.ServiceStop();
  return 0;
}

// The last resort for a failure that escapes the start: there is no desktop
// for a message box, so the text goes to stderr and the general error log.
int ReportFatal(const std::string& message) {
  std::cerr << "vardbro: ERROR: " << message << std::endl;
  try {
    DailyLogger(CurrentProgramFolders().logs).Log("GeneralError_", "ERROR: " + message);
  } catch (const std::exception&) {
    // stderr has it; the log directory is unusable.
  }
  return 1;
}

}  // namespace

int RunVardbro(int argc, const char* const* argv, const EnginePartsFactory& makeParts,
               const TrayDesktopFactory& openDesktop) {
  CommandLine commandLine;
  try {
    commandLine = ParseCommandLine(argc, argv);
  } catch (const UsageError& error) {
    std::cerr << "vardbro: " << error.what() << "\nTry 'vardbro --help'." << std::endl;
    return 2;
  }
  if (commandLine.help) {
    std::cout << UsageText();
    return 0;
  }

  try {
    OpenProcessRegistry(ResolveRegistryFile(commandLine));
    CheckRegisterKeys();

    const RunMode mode = ModeOf(commandLine.arguments);
    // The service keeps its files where systemd gives it folders of its own,
    // out of the shared temporary directory and past a reboot.
    UseProgramFolders(mode == RunMode::Service ? ServiceFolders() : ApplicationFolders());
    if (mode != RunMode::Install && mode != RunMode::Uninstall && RepairServiceRegistration()) {
      if (!IsCloseOld(commandLine.arguments)) {
        RestartViaBatch(ReadyScriptsFolder(CurrentProgramFolders()));
        return 1;
      }
    }
    switch (mode) {
      case RunMode::Install:
        return Install(commandLine);
      case RunMode::Uninstall:
        return Uninstall();
      case RunMode::Service:
        return RunEngine(commandLine, true, makeParts, openDesktop);
      case RunMode::Application:
        return RunEngine(commandLine, false, makeParts, openDesktop);
    }
  } catch (const std::exception& error) {
    return ReportFatal(error.what());
  }
  return 1;
}

}  // namespace vardbro
