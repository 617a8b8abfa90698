#include "util/password_mask.h"

#include <array>

#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::string_view kMask = "*****";
constexpr std::array<std::string_view, 2> kPasswordKeys = {"password", "pwd"};

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Where a braced or quoted value that opens at `open` ends: after its closing
// character, where a doubled one stands for itself; the end of the text when
// it is never closed.
size_t EndOfEnclosedValue(std::string_view text, size_t open) {
  const char close = text[open] == '{' ? '}' : text[open];
  for (size_t i = open + 1; i < text.size(); ++i) {
    if (text[i] != close) continue;
    if (i + 1 < text.size() && text[i + 1] == close) {
      ++i;
      continue;
    }
    return i + 1;
  }
  return text.size();
}

// A plain value ends at ";" or at the end of its line.
size_t EndOfPlainValue(std::string_view text, size_t start) {
  const size_t end = text.find_first_of(";\r\n", start);
  return end == std::string_view::npos ? text.size() : end;
}

// The position of "=" when a password key ends just before `keyEnd`
// (blanks between them allowed); npos otherwise.
size_t EqualsAfterKey(std::string_view text, size_t keyEnd) {
  size_t pos = keyEnd;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  return pos < text.size() && text[pos] == '=' ? pos : std::string_view::npos;
}

}  // namespace

std::string MaskPasswords(std::string_view text) {
  std::string masked;
  masked.reserve(text.size());
  size_t copied = 0;
  for (size_t pos = 0; pos < text.size(); ++pos) {
    size_t equals = std::string_view::npos;
    for (const std::string_view key : kPasswordKeys) {
      if (pos + key.size() <= text.size() && IEquals(text.substr(pos, key.size()), key)) {
        equals = EqualsAfterKey(text, pos + key.size());
        if (equals != std::string_view::npos) break;
      }
    }
    if (equals == std::string_view::npos) continue;
    size_t valueStart = equals + 1;
    while (valueStart < text.size() && IsBlankOrControl(text[valueStart]) && text[valueStart] != '\r' &&
           text[valueStart] != '\n') {
      ++valueStart;
    }
    const bool enclosed =
        valueStart < text.size() && (text[valueStart] == '{' || text[valueStart] == '"' || text[valueStart] == '\'');
    const size_t valueEnd = enclosed ? EndOfEnclosedValue(text, valueStart) : EndOfPlainValue(text, valueStart);
    masked.append(text.substr(copied, equals + 1 - copied)).append(kMask);
    copied = valueEnd;
    pos = valueEnd == 0 ? 0 : valueEnd - 1;
  }
  masked.append(text.substr(copied));
  return masked;
}

}  // namespace vardbro
