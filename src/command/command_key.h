#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string_view>

// The 16-byte key of the encrypted command form. It has to equal the key of
// the client applications: a built-in default, which an installation can
// replace by \Security CommandKey (32 hexadecimal digits) under the product key.
namespace vardbro {

using CommandKey = std::array<uint8_t, 16>;

const CommandKey& DefaultCommandKey();

// Exactly 32 hexadecimal digits (either letter case), nothing else.
std::optional<CommandKey> ParseCommandKey(std::string_view hexDigits);

// A \Security CommandKey that is set but is not a key; the message says so
// without repeating the value.
class CommandKeyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// \Security CommandKey when the value is set (blanks around it are ignored),
// else the default. Throws CommandKeyError for a value that is not 32
// hexadecimal digits, so a mistyped key is reported instead of being
// replaced by the default behind the operator's back.
CommandKey LoadCommandKey();

}  // namespace vardbro
