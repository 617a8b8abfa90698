#pragma once

#include <string>

namespace vardbro {

// This computer's name (the host name); empty when the system gives none.
std::string ComputerName();

}  // namespace vardbro
