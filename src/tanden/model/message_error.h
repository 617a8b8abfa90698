#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vardbro::tanden {

// A message that cannot be written or read: a required element missing from an
// answer, a value that is not of its type, a request field that XML cannot
// carry. The text names the element or attribute and where it stands.
class TandenMessageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {

// Where the writer or reader stands, as a chain of frames on the stack; only
// turned into text when something goes wrong.
struct MessagePath {
  const MessagePath* parent = nullptr;
  std::string_view name;
  std::size_t index = 0;  // 1-based position of a repeated element, 0 otherwise
};

// "FK.TV.GetMessageResponse/SubmitClaimResponse.v3/item-result[2]"
std::string DescribePath(const MessagePath& path);

[[noreturn]] void ThrowMessageError(const MessagePath& where, std::string_view what);

}  // namespace detail
}  // namespace vardbro::tanden
