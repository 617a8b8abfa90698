#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vardbro {

// What the server's version file offers: INI text with the section
// [Programversion] and its key versionsnummer (the new program's number), and
// optionally sha256 (the new program's SHA-256 digest in hexadecimal), which,
// when given, the download must match.
struct OfferedVersion {
  int number = 0;
  std::string sha256;  // lower-case hexadecimal; empty when not offered
};

// `currentNumber` when versionsnummer is missing or no integer. Section and
// key names are compared without regard to letter case, as INI readers do.
OfferedVersion ReadVersionFile(std::string_view text, int currentNumber);

}  // namespace vardbro
