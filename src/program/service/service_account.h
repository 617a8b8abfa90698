#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

// The system account the service runs as, and what /INSTALL gives it on the
// machine: the account itself and the settings folder.
namespace vardbro {

struct ServiceAccount {
  uid_t user = 0;
  gid_t group = 0;
};

// The command that makes the account, the same one the Debian package runs.
std::string AccountCreationCommand();

// The account of that name, made as a system user with a group of its own
// (home /var/lib/vardbro, no login shell) when it is missing. Throws
// std::runtime_error, saying how to make it by hand, when it is missing and
// cannot be made: we are not root, or the system's tool failed.
ServiceAccount EnsureServiceAccount(std::string_view name);

// Gives the account the settings folder and everything in it (owner and
// group, folder 0750, nothing followed through a symbolic link) when the
// folder is the default one, which is ours alone. Any other folder may be
// shared with the system (/etc, /opt), so it is left alone and the returned
// text, empty when there is nothing to say, tells the operator what the
// service needs there.
std::string GiveSettingsFolder(const ServiceAccount& account, const std::filesystem::path& settingsFile);

// Empty when the account may replace files in the program's folder (which
// self-update of a hand installation needs), else a text saying so.
std::string CheckProgramFolderWritable(const ServiceAccount& account, const std::filesystem::path& programFolder);

}  // namespace vardbro
