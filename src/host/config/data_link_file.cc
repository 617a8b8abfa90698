/*
 * Pulls an OLE DB provider connection string out of data-link file bytes and works out where such
 * files are found. The bytes are first decoded to UTF-8 according to their leading mark. The text
 * is then scanned line by line for a Provider key inside an [oledb] section.
 * ReadDataLinkConnectionString only loads a file in binary and hands its bytes on.
 * DataLinkDirectory and ReadDataProvider resolve the folder and the default file from the registry
 * settings.
 */
#include "host/config/data_link_file.h"

#include <fstream>
#include <sstream>

#include "host/registry/settings.h"
#include "util/encoding.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr size_t kMaxProviderCharacters = 255;

// A UTF-16 LE byte-order mark is dropped and the rest converted from UTF-16 LE. The three-byte
// UTF-8 mark is dropped before ExternalTextToUtf8. Any other bytes go whole to ExternalTextToUtf8.
std::string DecodeDataLinkText(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return Utf16LeToUtf8(bytes.substr(2));
  if (bytes.starts_with("\xEF\xBB\xBF")) return ExternalTextToUtf8(bytes.substr(3));
  return ExternalTextToUtf8(bytes);
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(std::string_view text, size_t count) {
  size_t pos = 0;
  // Each step takes one lead byte and then every following continuation byte (10xxxxxx), so a
  // character is never cut. For example, "åb" with count 1 stops at pos 2 and gives "å".
  for (size_t taken = 0; pos < text.size() && taken < count; ++taken) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  return std::string(text.substr(0, pos));
}

}  // namespace

std::optional<std::string> DataLinkConnectionStringOf(std::string_view bytes) {
  std::istringstream lines(DecodeDataLinkText(bytes));
  bool inOledbSection = false;
  for (std::string line; std::getline(lines, line);) {
    const std::string_view trimmed = Trim(line);
    // Any bracketed line starts a new section, and only a case-insensitive "[oledb]" turns
    // matching on. A Provider line in another section is therefore ignored, and the first match
    // wins.
    if (trimmed.starts_with('[')) {
      inOledbSection = IEquals(trimmed, "[oledb]");
    } else if (inOledbSection) {
      const size_t equals = trimmed.find('=');
      if (equals != std::string_view::npos && IEquals(Trim(trimmed.substr(0, equals)), "Provider")) {
        // Key and value are both trimmed, so "provider = SQLOLEDB " gives "Provider=SQLOLEDB".
        return "Provider=" + FirstCharacters(Trim(trimmed.substr(equals + 1)), kMaxProviderCharacters);
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> ReadDataLinkConnectionString(const std::filesystem::path& file) {
  // Binary mode keeps UTF-16 bytes unchanged on their way to decoding.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return DataLinkConnectionStringOf(bytes.str());
}

std::filesystem::path DataLinkDirectory(const std::filesystem::path& registryFile) {
  return registryFile.parent_path() / "datalinks";
}

std::filesystem::path ReadDataProvider(const std::filesystem::path& dataLinkDirectory) {
  const std::string name = ReadSetting("\\DataProvider", "DefaultDataProvider");
  std::error_code ignored;
  // A value naming an existing regular file, relative to the working directory or absolute, is
  // used as is. The error_code keeps is_regular_file from throwing. Otherwise the value is joined
  // to the directory, so an empty setting gives the directory path with a trailing separator.
  if (!name.empty() && std::filesystem::is_regular_file(name, ignored)) return name;
  return dataLinkDirectory / name;
}

}  // namespace vardbro
