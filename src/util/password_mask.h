#pragma once

#include <string>
#include <string_view>

namespace vardbro {

// The text with the value of every "Pwd=" and "Password=" item (any letter
// case, blanks around "=", braced "{…}" or quoted values too) replaced by
// "*****". Every connection string and every database driver's message goes
// through it before it reaches a reply, a log or the window, so that a
// password typed into a connection string never leaves the process.
std::string MaskPasswords(std::string_view text);

}  // namespace vardbro
