#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

// Files that other programs read (systemd units, shell scripts) are written
// beside their final name first and then appear under it in one step, so no
// reader ever sees half a file and a failed write leaves nothing behind.
namespace vardbro {

// Replaces the file (or creates it) with the given contents and mode.
// Throws std::system_error naming the file.
void WriteFileReplacing(const std::filesystem::path& file, std::string_view contents, mode_t mode);

// Creates the file with the given contents and mode unless something of that
// name exists already, which is then left exactly as it is (false).
// Throws std::system_error naming the file.
bool WriteFileIfMissing(const std::filesystem::path& file, std::string_view contents, mode_t mode);

}  // namespace vardbro
