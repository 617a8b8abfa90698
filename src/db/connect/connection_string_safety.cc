/*
 * Screens connection strings that arrive with commands. NamesDriverOrFile splits at every ";"
 * without honouring quotes, then compares each key after NormalisedKey with kLoadingKeys and tests
 * each value with IsFilePath. IsRegistrableOleDbString also requires that the string names a
 * database and passes ToOdbcConnectionString without an error.
 */
#include "db/connect/connection_string_safety.h"

#include <array>
#include <stdexcept>
#include <string>

#include "db/connect/connection_string.h"
#include "util/text.h"

namespace vardbro {

namespace {

constexpr std::array<std::string_view, 4> kLoadingKeys = {"DRIVER", "DSN", "FILEDSN", "SAVEFILE"};

// Counts space, tab, newline, NUL and DEL alike, so callers that allow plain spaces test for ' '
// first.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7F'; }

// The key as a driver manager might read it: without any blank, and without
// the quotes or braces someone might wrap it in.
std::string NormalisedKey(std::string_view key) {
  // Example: " D r i v e r " and "{Driver}" both become "DRIVER".
  std::string normalised;
  for (const char c : key) {
    if (!IsBlankOrControl(c) && c != '{' && c != '}' && c != '"' && c != '\'') normalised.push_back(c);
  }
  return ToUpperAscii(normalised);
}

std::string_view Unwrapped(std::string_view value) {
  value = Trim(value);
  // Strips any run of leading braces and quotes, with blanks between them: "{ /tmp/x.mdf}" gives
  // "/tmp/x.mdf".
  while (!value.empty() && (value.front() == '{' || value.front() == '"' || value.front() == '\'')) {
    value.remove_prefix(1);
    value = Trim(value);
  }
  return value;
}

bool IsFilePath(std::string_view value) {
  value = Unwrapped(value);
  if (value.starts_with('/') || value.starts_with('~') || value.starts_with("\\\\")) return true;
  for (const std::string_view relative : {"./", ".\\", "../", "..\\"}) {
    if (value.starts_with(relative)) return true;
  }
  const bool driveLetter =
      value.size() >= 3 && ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
  return driveLetter && value[1] == ':' && (value[2] == '\\' || value[2] == '/');
}

}  // namespace

bool NamesDriverOrFile(std::string_view connectionString) {
  // Any control character other than a plain space marks the string at once, before any item is
  // split.
  for (const char c : connectionString) {
    if (c != ' ' && IsBlankOrControl(c)) return true;
  }
  // The bound is "<=" so that the item after the last ";" is checked too; start ends at size + 1.
  for (size_t start = 0; start <= connectionString.size();) {
    size_t end = connectionString.find(';', start);
    if (end == std::string_view::npos) end = connectionString.size();
    const std::string_view item = connectionString.substr(start, end - start);
    if (const size_t equals = item.find('='); equals != std::string_view::npos) {
      const std::string key = NormalisedKey(item.substr(0, equals));
      for (const std::string_view loading : kLoadingKeys) {
        if (key == loading) return true;
      }
      if (IsFilePath(item.substr(equals + 1))) return true;
    }
    start = end + 1;
  }
  return false;
}

bool IsRegistrableOleDbString(std::string_view connectionString) {
  if (NamesDriverOrFile(connectionString) || DatabaseIdentity(connectionString) == ".") return false;
  try {
    // Translated only to see whether it throws. The result is discarded, and the driver name plays
    // no part in that outcome.
    ToOdbcConnectionString(connectionString, "SQL Server");
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

}  // namespace vardbro
