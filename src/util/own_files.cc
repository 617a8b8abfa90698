/*
 * Guards the program's folders and files against changes by other local users.
 * RequireTrustedFolder resolves a path and checks owner and write bits on each folder from it up
 * to the root; RequireOwnFolder checks one folder without following a link and narrows its mode;
 * MakeOwnFolder creates the parents, checks them, creates the folder and then applies
 * RequireOwnFolder. WhyNotOurs judges an opened file from its stat data, and every refusal throws
 * UnsafePath naming the path and the reason.
 */
#include "util/own_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace vardbro {

namespace {

std::string ErrnoText(int error) { return std::generic_category().message(error); }

[[noreturn]] void Refuse(const std::filesystem::path& path, const std::string& reason) {
  throw UnsafePath("the folder " + path.string() + " is not used: " + reason);
}

std::string OctalMode(mode_t mode) {
  char text[8];
  // Keeps permission, setuid, setgid and sticky bits only, so a folder mode 040777 prints "0777"
  // and 041777 prints "1777".
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

void RequireTrustedOne(const std::filesystem::path& folder) {
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) Refuse(folder, ErrnoText(errno));
  if (!S_ISDIR(status.st_mode)) Refuse(folder, "it is not a folder");
  // Root is accepted too, since root owns the folders above ours, such as /.
  if (status.st_uid != ::geteuid() && status.st_uid != 0) {
    Refuse(folder, "it belongs to user id " + std::to_string(status.st_uid));
  }
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (status.st_mode & S_ISVTX) == 0) {
    Refuse(folder, "others may write to it (mode " + OctalMode(status.st_mode) + ")");
  }
}

}  // namespace

std::optional<std::string> WhyNotOurs(const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return "it is not a regular file";
  if (status.st_uid != ::geteuid()) return "it belongs to user id " + std::to_string(status.st_uid);
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "others may write to it (mode " + OctalMode(status.st_mode) + ")";
  }
  if (status.st_nlink > 1) return "it has other names (hard links)";
  return std::nullopt;
}

void RequireTrustedFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // canonical resolves every symbolic link and "..", so the walk checks the folders really used,
  // not the names given; a missing folder fails here.
  const std::filesystem::path real = std::filesystem::canonical(folder, error);
  if (error) Refuse(folder, error.message());
  for (std::filesystem::path step = real;; step = step.parent_path()) {
    RequireTrustedOne(step);
    // The parent of the root is the root itself, so the loop ends after checking it.
    if (step == step.root_path()) break;
  }
}

std::filesystem::path MakeOwnFolder(const std::filesystem::path& folder, mode_t mode) {
  const std::filesystem::path parent = folder.parent_path();
  std::error_code error;
  // Folders made here are ours; the check below still covers those above them.
  std::filesystem::create_directories(parent, error);
  if (error) Refuse(parent, error.message());
  RequireTrustedFolder(parent);
  // EEXIST is accepted: whatever already stands there, a link included, is then judged by
  // RequireOwnFolder, whose lstat refuses links.
  if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) Refuse(folder, ErrnoText(errno));
  RequireOwnFolder(folder, mode);
  return folder;
}

void RequireOwnFolder(const std::filesystem::path& folder, mode_t mode) {
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) Refuse(folder, ErrnoText(errno));
  if (S_ISLNK(status.st_mode)) Refuse(folder, "it is a symbolic link");
  if (!S_ISDIR(status.st_mode)) Refuse(folder, "it is not a folder");
  if (status.st_uid != ::geteuid()) Refuse(folder, "it belongs to user id " + std::to_string(status.st_uid));
  // A folder at 0755 asked for 0700 has excess 0055 and is changed to 0700; one already narrower
  // than `mode` is left as it is.
  const mode_t excess = status.st_mode & 07777 & ~mode;
  if (excess != 0 && ::chmod(folder.c_str(), status.st_mode & 07777 & mode) != 0) {
    Refuse(folder, "its mode " + OctalMode(status.st_mode) + " cannot be narrowed: " + ErrnoText(errno));
  }
}

}  // namespace vardbro
