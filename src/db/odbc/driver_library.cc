/*
 * Works out from an ODBC connection string which driver library the driver manager will load, and
 * uses that to decide whether connects must run one at a time. OdbcConnectionItem pulls Driver= or
 * DSN= out of the string. DriverLibraryOf follows a DSN through odbc.ini and a registered driver
 * name through odbcinst.ini to the library path, and DriverChangesLocale judges that path by its
 * file name. LockConnectIfDriverChangesLocale caches the judgement per connection string in
 * process-wide statics and returns either a lock on one shared connect mutex or an empty lock.
 */
#include "db/odbc/driver_library.h"

#include <odbcinst.h>

#include <filesystem>
#include <map>

#include "util/text.h"

namespace vardbro {

namespace {

// A value of an odbcinst.ini or odbc.ini section; empty when there is none.
std::string ProfileValue(const std::string& section, const char* entry, const char* file) {
  char value[1024] = {};
  // An empty name, or one holding a bracket or line break, cannot be an ini section name, so no
  // lookup is made and the caller gets empty.
  if (section.empty() || section.find_first_of("[]\r\n") != std::string::npos) return {};
  const int length = SQLGetPrivateProfileString(section.c_str(), entry, "", value, sizeof(value), file);
  return length > 0 ? std::string(Trim(std::string_view(value, static_cast<size_t>(length)))) : std::string();
}

// A slash or a case-insensitive ".so" marks a path or library file, e.g. "/usr/lib/libtdsodbc.so";
// a bare registered name such as "PostgreSQL" has neither.
bool NamesLibrary(std::string_view driver) {
  return driver.find('/') != std::string_view::npos || IContains(driver, ".so");
}

std::string LibraryOfDriver(const std::string& driver) {
  // An empty name stays empty and a path is returned as given, unchecked; any other name is taken
  // as an odbcinst.ini section whose Driver entry holds the library.
  if (driver.empty() || NamesLibrary(driver)) return driver;
  return ProfileValue(driver, "Driver", "ODBCINST.INI");
}

}  // namespace

// Walks the items left to right and returns the first whose trimmed name matches. For
// "Driver={a}}b};DSN=x" and key "dsn", the first pass reads name "Driver" with value "a}b" and
// skips past the ';', and the second pass returns "x". Leftover text with no '=' ends the search
// with nothing.
std::optional<std::string> OdbcConnectionItem(std::string_view text, std::string_view key) {
  size_t position = 0;
  while (position < text.size()) {
    const size_t equals = text.find('=', position);
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = Trim(text.substr(position, equals - position));
    size_t valueStart = equals + 1;
    while (valueStart < text.size() && text[valueStart] == ' ') ++valueStart;
    std::string value;
    size_t next = 0;
    if (valueStart < text.size() && text[valueStart] == '{') {
      // Braced: "}}" stands for "}", the first single "}" ends it.
      size_t at = valueStart + 1;
      for (; at < text.size(); ++at) {
        if (text[at] != '}') {
          value += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == '}') {
          value += '}';
          ++at;
        } else {
          break;
        }
      }
      // After a braced value anything up to the next ';' is skipped, so the next item starts after
      // it.
      const size_t semicolon = text.find(';', at);
      next = semicolon == std::string_view::npos ? text.size() : semicolon + 1;
    } else {
      const size_t semicolon = text.find(';', valueStart);
      const size_t end = semicolon == std::string_view::npos ? text.size() : semicolon;
      value = std::string(Trim(text.substr(valueStart, end - valueStart)));
      // Points past the end when no ';' follows, which ends the loop.
      next = end + 1;
    }
    if (IEquals(name, key)) return value;
    position = next;
  }
  return std::nullopt;
}

std::string DriverLibraryOf(std::string_view odbcConnectionString) {
  // Driver= wins over DSN= when both are present.
  if (const auto driver = OdbcConnectionItem(odbcConnectionString, "Driver")) return LibraryOfDriver(*driver);
  if (const auto dsn = OdbcConnectionItem(odbcConnectionString, "DSN")) {
    return LibraryOfDriver(ProfileValue(*dsn, "Driver", "ODBC.INI"));
  }
  return {};
}

bool DriverChangesLocale(std::string_view driverLibrary) {
  const std::string file = std::filesystem::path(driverLibrary).filename().string();
  // Judged by the file name alone, so an empty or unknown library counts as changing the locale,
  // and its connects are serialized.
  return !(file.starts_with("libtdsodbc") || file.starts_with("tdsodbc"));
}

// The first call for a string does the ini lookups while holding the lookup mutex, so concurrent
// first calls wait for one another; later calls only read the map. No entry is ever removed.
std::unique_lock<std::mutex> LockConnectIfDriverChangesLocale(const std::string& odbcConnectionString) {
  static std::mutex lookupMutex;
  static std::map<std::string, bool> changesLocale;  // by connection string
  static std::mutex connectMutex;
  bool locks = true;
  {
    std::lock_guard lookup(lookupMutex);
    auto found = changesLocale.find(odbcConnectionString);
    if (found == changesLocale.end()) {
      found =
          changesLocale.emplace(odbcConnectionString, DriverChangesLocale(DriverLibraryOf(odbcConnectionString))).first;
    }
    locks = found->second;
  }
  // A default-constructed unique_lock owns no mutex, so returning it blocks nothing and destroying
  // it releases nothing.
  return locks ? std::unique_lock(connectMutex) : std::unique_lock<std::mutex>();
}

}  // namespace vardbro
