#include "program/service/program_version.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "host/version.h"
#include "util/text.h"

namespace vardbro {

// Kept in the binary for ProductVersionOfFile, and the one source of the
// version the program reports: a stamp changed in the file changes both.
extern const char kProductVersionStamp[];
[[gnu::used]] const char kProductVersionStamp[] = "@(#)Vardbro product version " VARDBRO_PRODUCT_VERSION;

namespace {

bool IsVersionCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == ' ' || c == '_';
}

// The version after a marker found at `at` in `data`, when a zero byte ends it.
std::optional<std::string> VersionAfterMarker(std::string_view data, size_t at) {
  const size_t start = at + kProductVersionMarker.size();
  const size_t end = data.find('\0', start);
  if (end == std::string_view::npos || end == start) return std::nullopt;
  const std::string_view version = data.substr(start, end - start);
  if (!std::all_of(version.begin(), version.end(), IsVersionCharacter)) return std::nullopt;
  return std::string(version);
}

}  // namespace

std::string ProgramVersionFromProductVersion(std::string_view productVersion) {
  std::string version(productVersion);
  if (const size_t beta = version.find("beta"); beta != std::string::npos) {
    version.insert(beta, "\r");
  }
  return version;
}

std::string ReadVersionInfo() {
  // Read through a pointer the compiler cannot see through, so that the text
  // comes from the stamp in the file and not from a folded constant.
  const char* volatile stamp = kProductVersionStamp;
  return ProgramVersionFromProductVersion(std::string_view(stamp).substr(kProductVersionMarker.size()));
}

std::optional<std::string> ProductVersionOfFile(const std::filesystem::path& executable) {
  std::ifstream file(executable, std::ios::binary);
  if (!file) return std::nullopt;
  // Read in blocks that overlap by a stamp's length, so that a stamp across
  // two blocks is found; the code that searches for the marker holds the
  // marker alone, without a version after it, and is passed over.
  constexpr size_t kBlock = 1 << 20;
  constexpr size_t kOverlap = 256;
  std::string window;
  std::string block(kBlock, '\0');
  while (file) {
    file.read(block.data(), static_cast<std::streamsize>(block.size()));
    window.append(block.data(), static_cast<size_t>(file.gcount()));
    if (auto version = ProductVersionIn(window)) return version;
    if (window.size() > kOverlap) window.erase(0, window.size() - kOverlap);
  }
  return std::nullopt;
}

std::optional<std::string> ProductVersionIn(std::string_view bytes) {
  for (size_t at = bytes.find(kProductVersionMarker); at != std::string_view::npos;
       at = bytes.find(kProductVersionMarker, at + 1)) {
    if (auto version = VersionAfterMarker(bytes, at)) return version;
  }
  return std::nullopt;
}

int VersionNumberOf(std::string_view productVersion) {
  const std::string digits = ReplaceAll(productVersion, ".", "");
  const auto number = ParseInteger(digits);
  return number ? *number : 1;
}

}  // namespace vardbro
