/*
 * Reads the offered version number and digest from INI text. IniValue walks the text line by line,
 * tracking whether it is inside the wanted section, and returns the first matching key's trimmed
 * value. ReadVersionFile falls back to the caller's current number when none is offered.
 */
#include "program/update/version_file.h"

#include "util/text.h"

namespace vardbro {

namespace {

// The value of `key` in `section`, the first when it occurs twice.
std::optional<std::string> IniValue(std::string_view text, std::string_view section, std::string_view key) {
  bool inSection = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.starts_with('[') && line.ends_with(']')) {
      // Any other header ends the section, and a repeated header starts it again. Blanks inside
      // the brackets are ignored.
      inSection = IEquals(Trim(line.substr(1, line.size() - 2)), section);
    } else if (const size_t equals = line.find('='); inSection && equals != std::string_view::npos) {
      // Lines without "=" are skipped. The first match wins.
      if (IEquals(Trim(line.substr(0, equals)), key)) return std::string(Trim(line.substr(equals + 1)));
    }
  }
  return std::nullopt;
}

}  // namespace

OfferedVersion ReadVersionFile(std::string_view text, int currentNumber) {
  OfferedVersion offered;
  const auto number = IniValue(text, "Programversion", "versionsnummer");
  const auto parsed = number ? ParseInteger(*number) : std::nullopt;
  // Falling back to the current number means a broken file never looks newer.
  offered.number = parsed ? *parsed : currentNumber;
  offered.sha256 = ToLowerAscii(IniValue(text, "Programversion", "sha256").value_or(""));
  return offered;
}

}  // namespace vardbro
