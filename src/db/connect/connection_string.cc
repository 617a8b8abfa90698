/*
 * Turns connection strings into the forms the program compares and connects with. DatabaseIdentity
 * searches the raw text, while ToOdbcConnectionString splits the string with ParseItems and picks
 * values with Find, so the two can read oddly quoted strings differently. UdlProviderString reads
 * a data-link file and falls back to a file of the same name in the data-link directory.
 * ConfiguredSqlServerDriver supplies the driver name that ToOdbcConnectionString is given, and no
 * state is kept between calls.
 */
#include "db/connect/connection_string.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "host/config/data_link_file.h"
#include "host/registry/settings.h"
#include "util/text.h"

namespace vardbro {

namespace {

// Takes the first occurrence of `key` anywhere, case-sensitively, so "Source=" also matches inside
// "Data Source=". With "Data Source= srv\sql ;…" the part is " srv\sql ", trimmed and upper-cased
// to "SRV\SQL". A missing key gives an empty part.
std::string IdentityPart(std::string_view text, std::string_view key) {
  const size_t found = text.find(key);
  if (found == std::string_view::npos) return {};
  std::string_view value = text.substr(found + key.size());
  value = value.substr(0, value.find(';'));
  return ToUpperAscii(Trim(value));
}

using Items = std::vector<std::pair<std::string, std::string>>;

// Key=value items separated by ";"; a value may be quoted with " or ' (a
// doubled quote inside stands for itself) or, in ODBC style, with braces.
Items ParseItems(std::string_view text) {
  Items items;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t equals = text.find('=', pos);
    const size_t semicolon = text.find(';', pos);
    // Text up to the next ";" that has no "=" in it, such as "abc" in "abc;Key=v", is skipped as a
    // whole item.
    if (equals == std::string_view::npos || (semicolon != std::string_view::npos && semicolon < equals)) {
      // An item without "=" means nothing to either kind of string.
      if (semicolon == std::string_view::npos) break;
      pos = semicolon + 1;
      continue;
    }
    const std::string key(Trim(text.substr(pos, equals - pos)));
    size_t valueStart = equals + 1;
    while (valueStart < text.size() && text[valueStart] == ' ') ++valueStart;
    std::string value;
    if (valueStart < text.size() && (text[valueStart] == '"' || text[valueStart] == '\'' || text[valueStart] == '{')) {
      // Braces close with "}" and quotes with the same quote. A doubled closer stands for one:
      // 'a''b' gives a'b and {a}}b} gives a}b. An unclosed quote runs to the end of the text.
      const char close = text[valueStart] == '{' ? '}' : text[valueStart];
      size_t i = valueStart + 1;
      for (; i < text.size(); ++i) {
        if (text[i] == close) {
          if (i + 1 < text.size() && text[i + 1] == close) {
            value += close;
            ++i;
            continue;
          }
          break;
        }
        value += text[i];
      }
      // Anything after the closing quote up to the next ";" is dropped, and npos here ends the
      // loop.
      pos = text.find(';', i);
    } else {
      const size_t end = text.find(';', valueStart);
      value = std::string(Trim(text.substr(valueStart, end - valueStart)));
      pos = end;
    }
    items.emplace_back(key, value);
    if (pos == std::string_view::npos) break;
    ++pos;
  }
  return items;
}

// Returns the first item in string order whose key equals any of `keys`, ignoring case, so with
// duplicate keys the earliest wins and the order of `keys` ranks nothing. The pointer lives only
// as long as `items`.
const std::string* Find(const Items& items, std::initializer_list<std::string_view> keys) {
  for (const auto& [key, value] : items) {
    for (const std::string_view wanted : keys) {
      if (IEquals(key, wanted)) return &value;
    }
  }
  return nullptr;
}

// ODBC values with ";", "{" or "}" or outer blanks go in braces.
std::string OdbcValue(const std::string& value) {
  // Example: "a;b" becomes "{a;b}", "x}y" becomes "{x}}y}" and "sa" stays as it is.
  if (value.find_first_of(";{}=") == std::string::npos && Trim(value) == value) return value;
  return "{" + ReplaceAll(value, "}", "}}") + "}";
}

bool IsSqlServerProvider(std::string_view provider) {
  const std::string upper = ToUpperAscii(Trim(provider));
  return upper.starts_with("SQLOLEDB") || upper.starts_with("SQLNCLI") || upper.starts_with("MSOLEDBSQL");
}

// Only the part before the first "\" or "," is tested: "(local)\SQL" becomes "localhost\SQL", "."
// becomes "localhost", and "srv,1433" is returned unchanged.
std::string ServerFor(std::string_view dataSource) {
  // A server named as the local machine on Windows.
  const size_t instance = dataSource.find_first_of("\\,");
  const std::string_view host = dataSource.substr(0, instance);
  const std::string_view rest = instance == std::string_view::npos ? "" : dataSource.substr(instance);
  if (host == "." || IEquals(host, "(local)") || IEquals(host, "(localdb)")) return "localhost" + std::string(rest);
  return std::string(dataSource);
}

bool IsTrue(std::string_view value) {
  return IEquals(value, "SSPI") || IEquals(value, "true") || IEquals(value, "yes");
}

}  // namespace

std::string DatabaseIdentity(std::string_view connectionString) {
  std::string identity = IdentityPart(connectionString, "Source=") + "." + IdentityPart(connectionString, "Catalog=");
  // Slashes are removed so that "srv\sql2012" and "srv/sql2012" both give "SRVSQL2012". A string
  // that names neither part gives ".".
  std::erase(identity, '/');
  std::erase(identity, '\\');
  return identity;
}

std::string UdlProviderString(std::string_view path, const std::filesystem::path& dataLinkDirectory) {
  if (Trim(path).empty()) return "Provider=";
  std::filesystem::path file{std::string(path)};
  std::error_code ignored;
  // The error_code overload keeps a bad path from throwing. The fallback uses only the last name:
  // "C:\Data\a.udl" is looked for as "a.udl" in `dataLinkDirectory`.
  if (!std::filesystem::is_regular_file(file, ignored)) {
    const std::string_view name =
        path.substr(path.find_last_of("/\\") == std::string_view::npos ? 0 : path.find_last_of("/\\") + 1);
    file = dataLinkDirectory / std::string(name);
  }
  return ReadDataLinkConnectionString(file).value_or("Provider=");
}

std::string ToOdbcConnectionString(std::string_view connectionString, std::string_view sqlServerDriver) {
  if (Trim(connectionString).empty()) throw std::invalid_argument("the connection string is empty");
  const Items items = ParseItems(connectionString);
  // The caller's own text is returned, not a rebuilt one, so its quoting and order are kept.
  if (Find(items, {"Driver", "DSN", "FILEDSN"}) != nullptr) return std::string(connectionString);

  const std::string* provider = Find(items, {"Provider"});
  if (provider == nullptr || provider->empty()) {
    throw std::invalid_argument("the connection string names no provider: " + std::string(connectionString));
  }
  if (!IsSqlServerProvider(*provider)) {
    throw std::invalid_argument("the provider " + *provider + " is not supported (only SQL Server)");
  }
  const std::string* dataSource = Find(items, {"Data Source", "Server", "Address", "Addr", "Network Address"});
  if (dataSource == nullptr || Trim(*dataSource).empty()) {
    throw std::invalid_argument("the connection string names no server (Data Source)");
  }

  std::string odbc = "Driver={" + std::string(sqlServerDriver) + "};Server=" + OdbcValue(ServerFor(*dataSource)) + ";";
  // Appends an item only when one of `keys` is present; a present but empty value still gives, for
  // example, "PWD=;".
  const auto add = [&](std::initializer_list<std::string_view> keys, std::string_view odbcKey) {
    if (const std::string* value = Find(items, keys)) odbc += std::string(odbcKey) + "=" + OdbcValue(*value) + ";";
  };
  add({"Initial Catalog", "Database"}, "Database");
  add({"User ID", "UID", "User"}, "UID");
  add({"Password", "PWD"}, "PWD");
  add({"Application Name"}, "APP");
  add({"Workstation ID"}, "WSID");
  // Only SSPI, true or yes, in any case, add a trusted connection; "false" or any other value adds
  // nothing.
  if (const std::string* integrated = Find(items, {"Integrated Security", "Trusted_Connection"});
      integrated != nullptr && IsTrue(*integrated)) {
    odbc += "Trusted_Connection=Yes;";
  }
  return odbc;
}

std::string ConfiguredSqlServerDriver() {
  const std::string_view driver = Trim(ReadSetting("\\Database", "SqlServerOdbcDriver"));
  return driver.empty() ? std::string("FreeTDS") : std::string(driver);
}

}  // namespace vardbro
