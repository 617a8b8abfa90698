/*
 * Prepares the system account the service runs as. It finds the user, or creates it with useradd
 * when running as root. It then either hands the default settings folder to that user or checks a
 * folder named elsewhere, and checks that the program folder is writable for self-update. Problems
 * the code will not fix itself come back as advice text naming a chown command, while failures to
 * look up, create or hand over throw.
 */
#include "program/service/service_account.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "host/registry/settings.h"
#include "program/service/child_process.h"
#include "program/service/systemd_unit.h"
#include "util/scope_exit.h"

namespace vardbro {

namespace {

constexpr std::string_view kAccountHome = "/var/lib/vardbro";
constexpr mode_t kSettingsFolderMode = 0750;

std::optional<ServiceAccount> FindAccount(const std::string& name) {
  // A fixed 16 KiB buffer is used; getpwnam_r reports ERANGE if an entry does not fit, and that is
  // thrown like any other lookup error.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  const int error = getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
  if (error != 0) {
    throw std::system_error(error, std::generic_category(), "cannot look up the user " + name);
  }
  // A user who is simply missing is not an error: the result is nullopt, which lets the caller
  // create the account.
  if (found == nullptr) return std::nullopt;
  return ServiceAccount{found->pw_uid, found->pw_gid};
}

bool GroupExists(const std::string& name) {
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  // A lookup error is treated the same as no group, which leads to --user-group being passed.
  return getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr;
}

// A group of that name left behind by an earlier installation is taken as
// the account's group; useradd would refuse to make it again.
std::vector<std::string> AccountCreation(const std::string& name) {
  std::vector<std::string> command = {"useradd", "--system"};
  if (GroupExists(name)) {
    command.insert(command.end(), {"--gid", name});
  } else {
    command.emplace_back("--user-group");
  }
  command.insert(command.end(),
                 {"--home-dir", std::string(kAccountHome), "--no-create-home", "--shell", "/usr/sbin/nologin", name});
  return command;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  // Joins the words with single spaces and no quoting, for example {"useradd", "--system"} becomes
  // "useradd --system".
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  // Normalising makes "/a/b/../c.reg" yield "/a", so it compares equal with the default folder
  // written differently.
  return std::filesystem::absolute(file).lexically_normal().parent_path();
}

std::string ChownAdvice(const std::filesystem::path& folder) {
  const std::string user(kServiceUser);
  return "chown " + user + ":" + user + " '" + folder.string() + "'";
}

// The top folder is opened without following a link, so a link planted
// there cannot hand some other folder to the service.
void GiveFolderItself(const ServiceAccount& account, const std::filesystem::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot open the settings folder " + folder.string() + " (a link is refused)");
  }
  // The descriptor is closed whether the function returns or throws.
  const ScopeExit closeFolder([fd] { close(fd); });
  // Mode 0750 lets the owner write, the group read and enter, and others do nothing.
  if (fchown(fd, account.user, account.group) != 0 || fchmod(fd, kSettingsFolderMode) != 0) {
    throw std::system_error(errno, std::generic_category(),
                            "cannot give the settings folder " + folder.string() + " to the service user");
  }
}

void GiveEntry(const ServiceAccount& account, const std::filesystem::path& entry) {
  // AT_SYMLINK_NOFOLLOW changes the owner of a link itself, not of the file it points to.
  if (fchownat(AT_FDCWD, entry.c_str(), account.user, account.group, AT_SYMLINK_NOFOLLOW) != 0) {
    throw std::system_error(errno, std::generic_category(), "cannot give " + entry.string() + " to the service user");
  }
}

}  // namespace

std::string AccountCreationCommand() { return Joined(AccountCreation(std::string(kServiceUser))); }

ServiceAccount EnsureServiceAccount(std::string_view name) {
  const std::string user(name);
  // An existing account is returned as it is; its group and shell are not checked.
  if (const auto account = FindAccount(user)) return *account;
  const std::vector<std::string> command = AccountCreation(user);
  const std::string advice =
      "the service runs as the system user " + user +
      ", which does not exist; run /INSTALL as root to make it, or make it with: " + Joined(command);
  // Without root the advice is thrown, including the exact useradd command to run by hand.
  if (geteuid() != 0) throw std::runtime_error(advice);
  if (const int status = RunAndWait(command); status != 0) {
    throw std::runtime_error(advice + " (useradd ended with exit status " + std::to_string(status) + ")");
  }
  // The user is looked up again, because the new ids are known only through the user database.
  if (const auto account = FindAccount(user)) return *account;
  throw std::runtime_error(advice + " (useradd succeeded but the user is still unknown)");
}

std::string GiveSettingsFolder(const ServiceAccount& account, const std::filesystem::path& settingsFile) {
  const std::filesystem::path folder = FolderOf(settingsFile);
  // A folder other than the default is never changed, only checked. It passes when it is owned by
  // the service user and not writable by group or others; a failed stat gives the advice too.
  if (folder != std::filesystem::path(kDefaultRegistryFile).parent_path()) {
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0 && status.st_uid == account.user &&
        (status.st_mode & (S_IWGRP | S_IWOTH)) == 0) {
      return {};
    }
    return "The service rewrites its settings file in " + folder.string() +
           " with a temporary file and a rename, so the service user must own that folder and it must be "
           "its own (" +
           ChownAdvice(folder) + ").";
  }
  // The default folder is created if missing, then handed over with everything below it.
  std::filesystem::create_directories(folder);
  GiveFolderItself(account, folder);
  // The iterator does not descend into linked directories by default, so entries reached only
  // through a link are not handed over.
  for (auto it = std::filesystem::recursive_directory_iterator(folder);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    GiveEntry(account, it->path());
  }
  return {};
}

std::string CheckProgramFolderWritable(const ServiceAccount& account, const std::filesystem::path& programFolder) {
  struct stat status {};
  // Only the owner and group bits are checked, not the bits for others, and a failed stat counts
  // as not writable.
  const bool writable = stat(programFolder.c_str(), &status) == 0 &&
                        ((status.st_uid == account.user && (status.st_mode & S_IWUSR) != 0) ||
                         (status.st_gid == account.group && (status.st_mode & S_IWGRP) != 0));
  if (writable) return {};
  return "Self-update replaces the program in " + programFolder.string() +
         ", which the service user may not write; updates fail until the folder is given to it (" +
         ChownAdvice(programFolder) + ").";
}

}  // namespace vardbro
