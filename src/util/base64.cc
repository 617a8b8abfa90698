/*
 * Encodes and decodes standard base64. Three bytes form a 24-bit group that is written as four
 * 6-bit digits. Decoding reverses this through a 256-entry table built at compile time from the
 * alphabet.
 */
#include "util/base64.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vardbro {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int kNotInAlphabet = -1;

// Every byte outside the alphabet, "=" included, maps to kNotInAlphabet, which is how the decoder
// rejects stray fill and foreign characters.
constexpr std::array<int, 256> MakeDecodeTable() {
  std::array<int, 256> table{};
  table.fill(kNotInAlphabet);
  for (size_t i = 0; i < kAlphabet.size(); ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int>(i);
  return table;
}

constexpr std::array<int, 256> kDecodeTable = MakeDecodeTable();

}  // namespace

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The last group may hold one or two bytes. For example, one byte fills the top 8 bits, so
    // digits 0 and 1 carry its bits and digits 2 and 3 become "=".
    const size_t present = std::min<size_t>(3, bytes.size() - i);
    uint32_t group = 0;
    for (size_t j = 0; j < 3; ++j) {
      group = (group << 8) | (j < present ? static_cast<unsigned char>(bytes[i + j]) : 0u);
    }
    for (size_t j = 0; j < 4; ++j) {
      out.push_back(j <= present ? kAlphabet[(group >> (18 - 6 * j)) & 0x3F] : '=');
    }
  }
  return out;
}

std::optional<std::string> Base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  size_t fill = 0;
  while (fill < 2 && fill < text.size() && text[text.size() - 1 - fill] == '=') ++fill;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool lastGroup = i + 4 == text.size();
    // Only the last group may end in fill. With one "=" it has 3 digits and yields 2 bytes; with
    // two it has 2 digits and yields 1 byte.
    const size_t digits = lastGroup ? 4 - fill : 4;
    uint32_t group = 0;
    for (size_t j = 0; j < 4; ++j) {
      int value = 0;
      if (j < digits) {
        value = kDecodeTable[static_cast<unsigned char>(text[i + j])];
        if (value == kNotInAlphabet) return std::nullopt;
      }
      group = (group << 6) | static_cast<uint32_t>(value);
    }
    for (size_t j = 0; j + 1 < digits; ++j) out.push_back(static_cast<char>((group >> (16 - 8 * j)) & 0xFF));
  }
  return out;
}

}  // namespace vardbro
