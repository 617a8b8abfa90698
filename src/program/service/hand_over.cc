/*
 * Builds the command line for a replacement instance, starts that instance detached and then ends
 * this process at once. The tray window's active state is cleared first and is restored only when
 * the start fails.
 */
#include "program/service/hand_over.h"

#include <unistd.h>

#include <cstdio>

#include "program/service/child_process.h"

namespace vardbro {

std::vector<std::string> HandOverCommand(const std::filesystem::path& executable, pid_t oldInstance,
                                         const std::filesystem::path& registryFile) {
  std::vector<std::string> command{executable.string(), "CLOSEOLD", std::to_string(oldInstance)};
  // An empty settings path leaves out --registry entirely, so the command then has just three
  // arguments.
  if (!registryFile.empty()) {
    command.push_back("--registry");
    command.push_back(registryFile.string());
  }
  return command;
}

void RestartByHandOver(TrayWindowModel* mainForm, const std::filesystem::path& executable,
                       const std::filesystem::path& registryFile) {
  const bool wasActive = mainForm != nullptr && mainForm->Active();
  if (mainForm != nullptr) mainForm->SetActive(false);
  try {
    StartDetached(HandOverCommand(executable, getpid(), registryFile), executable.parent_path());
  } catch (...) {
    // wasActive was read before the clearing, so a form that was already inactive stays inactive.
    if (wasActive) mainForm->SetActive(true);
    throw;
  }
  // The log files and the system log are written unbuffered; only stdio may
  // hold something back.
  std::fflush(nullptr);
  _exit(1);
}

}  // namespace vardbro
