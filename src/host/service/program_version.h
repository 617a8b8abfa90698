#pragma once

#include <string>
#include <string_view>

namespace vardbro {

// The product version as the program shows and reports it: the build's
// version text, with a carriage return put in front of "beta" so that the
// tray caption shows a beta on its own line.
std::string ProgramVersionFromProductVersion(std::string_view productVersion);

// ProgramVersionFromProductVersion applied to the version this build carries.
std::string ReadVersionInfo();

}  // namespace vardbro
