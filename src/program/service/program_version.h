#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vardbro {

// The product version as the program shows and reports it: the build's
// version text, with a carriage return put in front of "beta" so that the
// tray caption shows a beta on its own line.
std::string ProgramVersionFromProductVersion(std::string_view productVersion);

// ProgramVersionFromProductVersion applied to the version this build carries.
std::string ReadVersionInfo();

// Every executable carries its product version as this marker followed by the
// version text and a zero byte, so that the version of a program file can be
// read without running it (the update check compares the installed program
// and a download by it).
inline constexpr std::string_view kProductVersionMarker = "@(#)Vardbro product version ";

// The product version stamped into the program file `executable`, or into
// its bytes; nullopt when the file cannot be read or carries no stamp.
// Throws nothing.
std::optional<std::string> ProductVersionOfFile(const std::filesystem::path& executable);
std::optional<std::string> ProductVersionIn(std::string_view bytes);

// The product version as a number to compare: the text without its dots, read
// as an integer, or 1 when that is no integer ("4.26.0" gives 4260).
int VersionNumberOf(std::string_view productVersion);

}  // namespace vardbro
