#include "program/service/stop_service_and_exit.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "program/service/maintenance_scripts.h"

namespace vardbro {

void StopServiceAndExit(const ProgramFolders& folders, const std::function<void(const std::string&)>& report) {
  try {
    StopServiceViaBatch(ReadyScriptsFolder(folders));
  } catch (const std::exception& error) {
    report(std::string("The service's stop script could not be started: ") + error.what());
  }
  // The log files and the system log are written unbuffered; only stdio may
  // hold something back.
  std::fflush(nullptr);
  _exit(0);
}

}  // namespace vardbro
