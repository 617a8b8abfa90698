#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vardbro {

// The connection string of an OLE DB data-link (.udl) file: a UTF-16 LE INI
// file whose [oledb] section holds the line "Provider=...". Gives "Provider="
// followed by at most 255 characters of what follows it on that line; nullopt
// when the file cannot be read or has no such line.
std::optional<std::string> ReadDataLinkConnectionString(const std::filesystem::path& file);
// The same for the bytes of such a file.
std::optional<std::string> DataLinkConnectionStringOf(std::string_view bytes);

// Where data-link files named without a directory are looked for: the folder
// "datalinks" beside the registry file.
std::filesystem::path DataLinkDirectory(const std::filesystem::path& registryFile);

// The default data-link file (\DataProvider DefaultDataProvider): the value
// itself when such a file exists, else the value inside DataLinkDirectory.
std::filesystem::path ReadDataProvider(const std::filesystem::path& dataLinkDirectory);

}  // namespace vardbro
