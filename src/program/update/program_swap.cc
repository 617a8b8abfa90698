/*
 * Replaces the program file in its directory with a verified download and keeps the previous
 * program under an "Old_" name. SwapInNewProgram first clears the "Old_" name, falling back to the
 * first free "Old<n>_" name when it cannot. It then gives the download the current file's owner
 * and mode, keeps the current file under the chosen name by a hard link or a copy, and renames the
 * download over the program. Each failing step is reported through EventReporting to the
 * GeneralError_ report file.
 */
#include "program/update/program_swap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kReportFile = "GeneralError_";

std::string WithoutExeEnding(const std::string& program) {
  // The name must be longer than the ending, so ".exe" alone stays as it is, while "Vardbro.EXE"
  // gives "Vardbro".
  if (program.size() > 4 && IEquals(std::string_view(program).substr(program.size() - 4), ".exe")) {
    return program.substr(0, program.size() - 4);
  }
  return program;
}

bool Exists(const std::filesystem::path& file) {
  std::error_code error;
  // symlink_status looks at the name itself, so a dangling link still counts as present and its
  // name is not reused; a lookup error counts as absent.
  return std::filesystem::exists(std::filesystem::symlink_status(file, error));
}

// Keeps the running program under `oldName` as well: a second link to the
// same file, or a copy where the file system has no links.
std::error_code KeepOldProgram(const std::filesystem::path& program, const std::filesystem::path& oldName) {
  std::error_code error;
  std::filesystem::create_hard_link(program, oldName, error);
  if (!error) return {};
  std::error_code copyError;
  std::filesystem::copy_file(program, oldName, copyError);
  // When the copy fails too, the link's error is what gets returned.
  return copyError ? error : std::error_code{};
}

// The new program runs as the old one did: its mode and owner. An owner we
// cannot give it (another user's program) stops the swap.
std::error_code TakeModeAndOwner(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat old {};
  if (stat(from.c_str(), &old) != 0) return {errno, std::generic_category()};
  struct stat fresh {};
  if (stat(to.c_str(), &fresh) != 0) return {errno, std::generic_category()};
  if ((fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid) && chown(to.c_str(), old.st_uid, old.st_gid) != 0) {
    return {errno, std::generic_category()};
  }
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits of st_mode.
  if (chmod(to.c_str(), old.st_mode & 07777) != 0) return {errno, std::generic_category()};
  return {};
}

void SyncDirectory(const std::filesystem::path& directory) {
  const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  // Syncing the directory makes the renames durable, not only the file contents; a directory that
  // cannot be opened is skipped without a report.
  fsync(descriptor);
  close(descriptor);
}

}  // namespace

UpdateFileNames::UpdateFileNames(std::string programFile)
    : program(programFile),
      newProgram("New_" + programFile),
      oldProgram("Old_" + programFile),
      versionFile(WithoutExeEnding(programFile) + "_version.txt"),
      signatureFile("New_" + programFile + ".sig") {}

std::string UpdateFileNames::OldProgramFallback(int n) const { return "Old" + std::to_string(n) + "_" + program; }

bool SwapInNewProgram(const std::filesystem::path& appDir, const UpdateFileNames& names, int offeredNumber,
                      EventReporting& reporting) {
  const std::string dir = appDir.string();
  const auto report = [&](const std::string& text) { reporting.LogError(text, kReportFile, 0); };
  const auto failed = [&](const std::string& reason) {
    report("Det gick inte att uppdatera Vardbro till version " + std::to_string(offeredNumber) + ": " + reason);
    return false;
  };

  std::string oldName = names.oldProgram;
  std::error_code error;
  // A leftover "Old_" file that cannot be deleted is moved to the first unused "Old<n>_" name,
  // which frees "Old_" for this update.
  if (Exists(appDir / oldName) && !std::filesystem::remove(appDir / oldName, error)) {
    int n = 1;
    while (Exists(appDir / names.OldProgramFallback(n))) ++n;
    const std::string fallback = names.OldProgramFallback(n);
    report("Det gick inte att radera " + dir + oldName + ": " + error.message() + "! Döper om den istället till " +
           fallback);
    std::filesystem::rename(appDir / oldName, appDir / fallback, error);
    if (error) {
      report("Det gick inte att döpa om " + dir + oldName + " till " + fallback + "! Döper om exe-filen till " +
             fallback + " istället");
      // When even that rename fails, the current program is kept under the fallback name instead;
      // the search above made that name free.
      oldName = fallback;
    }
  }

  if (const std::error_code ownership = TakeModeAndOwner(appDir / names.program, appDir / names.newProgram)) {
    return failed("the new program cannot get the mode and owner of " + dir + names.program + ": " +
                  ownership.message());
  }
  if (KeepOldProgram(appDir / names.program, appDir / oldName)) {
    report("Det gick inte att döpa om " + dir + names.program + " till " + oldName + "!");
    return failed("Could not rename file!");
  }
  std::filesystem::rename(appDir / names.newProgram, appDir / names.program, error);
  if (error) return failed("Could not rename file!");
  SyncDirectory(appDir);
  return true;
}

}  // namespace vardbro
