#pragma once

#include <filesystem>

// Where the program keeps its files. The run mode decides it once at start:
// the service keeps them where systemd gives it folders of its own, which
// survive a reboot; an ordinary program below the account's temporary
// directory, as it always has.
namespace vardbro {

struct ProgramFolders {
  std::filesystem::path logs;            // the daily log files
  std::filesystem::path answersNotKept;  // answers set aside until their database is back
  std::filesystem::path scripts;         // the restart and stop scripts of the service
  // The scripts folder is ours alone (made 0700), not a temporary directory
  // shared with others.
  bool scriptsFolderIsOurs = false;
};

// $LOGS_DIRECTORY (systemd's LogsDirectory=) else /var/log/vardbro for the
// logs; $STATE_DIRECTORY (StateDirectory=) else /var/lib/vardbro for the
// scripts, with the set-aside answers in NV_Vardbro_AnswersNotKept below it.
// systemd may name several folders, separated by ":"; the first is ours.
ProgramFolders ServiceFolders();

// <temporary directory>/NV_Vardbro_LoggDir and NV_Vardbro_AnswersNotKept;
// the scripts in the temporary directory itself.
ProgramFolders ApplicationFolders();

// The folders of this run: those chosen by UseProgramFolders, else
// ApplicationFolders() as the environment says at the moment of asking.
ProgramFolders CurrentProgramFolders();

// Chosen once at start, before any other thread runs.
void UseProgramFolders(const ProgramFolders& folders);

// The scripts folder, made or checked (UnsafePath when it may not be used).
std::filesystem::path ReadyScriptsFolder(const ProgramFolders& folders);

}  // namespace vardbro
