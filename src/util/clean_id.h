#pragma once

#include <string>
#include <string_view>

namespace vardbro {

// An identity text (organisation or identity number) as it is compared and
// sent: trimmed, with every "-" removed.
std::string CleanId(std::string_view text);

}  // namespace vardbro
