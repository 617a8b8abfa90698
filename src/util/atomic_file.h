#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

// Files that others read while we write them (settings, systemd units, shell
// scripts) are written and synced beside their final name first and then
// appear under it in one step, so no reader ever sees half a file and a
// failed write leaves nothing behind.
namespace vardbro {

struct FileOwner {
  uid_t user;
  gid_t group;
};

// Replaces the file (or creates it) with the given contents and mode, and
// the given owner when one is named and we may give files away (root).
// Throws std::system_error naming the file.
void WriteFileReplacing(const std::filesystem::path& file, std::string_view contents, mode_t mode,
                        std::optional<FileOwner> owner = std::nullopt);

// As WriteFileReplacing, but `check` is given the new file, written and
// synced under its temporary name, before it replaces the old one; when
// `check` throws, the old file stays as it was and the exception goes on.
void WriteFileReplacingChecked(const std::filesystem::path& file, std::string_view contents, mode_t mode,
                               std::optional<FileOwner> owner,
                               const std::function<void(const std::filesystem::path& staged)>& check);

// Creates the file with the given contents and mode unless something of that
// name exists already, which is then left exactly as it is (false).
// Throws std::system_error naming the file.
bool WriteFileIfMissing(const std::filesystem::path& file, std::string_view contents, mode_t mode);

}  // namespace vardbro
