/*
 * Supplies the command key: the built-in default, a parser for the 32-digit hexadecimal form, and
 * a loader that uses the \Security CommandKey setting whenever that setting holds anything but
 * blanks.
 */
#include "command/command_key.h"

#include <string>

#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

const CommandKey& DefaultCommandKey() {
  // static constexpr, so the returned reference stays valid for the whole program.
  static constexpr CommandKey kKey = {0x6B, 0x1D, 0x93, 0x2E, 0xC4, 0x57, 0x08, 0xF1,
                                      0x3A, 0xB6, 0x7C, 0x25, 0xE9, 0x40, 0xD2, 0x8F};
  return kKey;
}

std::optional<CommandKey> ParseCommandKey(std::string_view hexDigits) {
  CommandKey key{};
  // Checks the length first, so a text of 31 or 33 digits fails before any digit is read.
  if (hexDigits.size() != 2 * key.size()) return std::nullopt;
  for (size_t i = 0; i < key.size(); ++i) {
    const auto high = HexDigitValue(hexDigits[2 * i]);
    const auto low = HexDigitValue(hexDigits[2 * i + 1]);
    if (!high || !low) return std::nullopt;
    // Each pair of digits gives one byte, the first digit being the high nibble: "A5" becomes
    // 0xA5.
    key[i] = static_cast<uint8_t>(*high << 4 | *low);
  }
  return key;
}

CommandKey LoadCommandKey() {
  const std::string value = ReadSetting("\\Security", "CommandKey");
  const std::string_view digits = Trim(value);
  if (digits.empty()) return DefaultCommandKey();
  if (auto key = ParseCommandKey(digits)) return *key;
  throw CommandKeyError("The registry value \\Security CommandKey is not 32 hexadecimal digits (it has " +
                        std::to_string(digits.size()) + " characters)");
}

}  // namespace vardbro
