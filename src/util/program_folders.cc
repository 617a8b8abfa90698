/*
 * Decides where logs, set-aside answers and scripts live. In service mode the places come from
 * systemd's variables, with fixed fallbacks; in application mode they sit below the temporary
 * directory. One process-wide choice is held in a function-local static, which UseProgramFolders
 * sets and CurrentProgramFolders reads.
 */
#include "util/program_folders.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "util/own_files.h"
#include "util/temp_directory.h"

namespace vardbro {

namespace {

constexpr const char* kAnswersNotKept = "NV_Vardbro_AnswersNotKept";

// Empty until UseProgramFolders; nothing here locks it.
std::optional<ProgramFolders>& Chosen() {
  static std::optional<ProgramFolders> folders;
  return folders;
}

std::filesystem::path FirstFolderOf(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  const std::string list = value != nullptr ? value : "";
  // With no ":" find gives npos and substr takes the whole list. "/a:/b" gives "/a"; ":/x" gives
  // an empty first item and so the fallback.
  const std::string first = list.substr(0, list.find(':'));
  // systemd always names an absolute path; anything else is not its doing.
  if (first.empty() || first.front() != '/') return fallback;
  return first;
}

}  // namespace

ProgramFolders ServiceFolders() {
  const std::filesystem::path state = FirstFolderOf("STATE_DIRECTORY", "/var/lib/vardbro");
  return {.logs = FirstFolderOf("LOGS_DIRECTORY", "/var/log/vardbro"),
          .answersNotKept = state / kAnswersNotKept,
          .scripts = state,
          .scriptsFolderIsOurs = true};
}

ProgramFolders ApplicationFolders() {
  const std::filesystem::path temporary = TemporaryDirectory();
  return {
      .logs = temporary / "NV_Vardbro_LoggDir", .answersNotKept = temporary / kAnswersNotKept, .scripts = temporary};
}

// value_or evaluates ApplicationFolders() on every call, even when folders were chosen.
ProgramFolders CurrentProgramFolders() { return Chosen().value_or(ApplicationFolders()); }

void UseProgramFolders(const ProgramFolders& folders) { Chosen() = folders; }

std::filesystem::path ReadyScriptsFolder(const ProgramFolders& folders) {
  // Only the service's own folder is created as 0700; a shared one is checked, never made.
  if (folders.scriptsFolderIsOurs) return MakeOwnFolder(folders.scripts, 0700);
  RequireTrustedFolder(folders.scripts);
  return folders.scripts;
}

}  // namespace vardbro
