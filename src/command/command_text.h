#pragma once

#include <string>
#include <string_view>
#include <vector>

// The plain command form: "/" + command name + "," + name=value parameters.
namespace vardbro {

// The document read as comma text: blanks and control characters (codes 1 to
// 32) before an item are skipped; an item in double quotes runs to the
// matching quote ("" inside stands for one); any other item ends at a comma
// or at a character with a code from 1 to 32, so a blank splits an item as a
// comma does; a comma at the very end adds one empty item.
std::vector<std::string> ReadCommaText(std::string_view document);

class CommandParameters {
 public:
  explicit CommandParameters(std::string_view document);

  // The text after the first "=" of the first item whose text before it
  // equals `name` without regard to letter case; empty when there is none.
  std::string Value(std::string_view name) const;
  // Whether some item names `name` that way (its value may be empty).
  bool Has(std::string_view name) const;

  // Everything after the first "connectionstring=" up to the end of the
  // document (a connection string holds blanks, so it is always last).
  const std::string& ConnectionString() const { return connectionString_; }

 private:
  // The first item named `name`, nullptr when there is none.
  const std::string* Find(std::string_view name) const;

  std::vector<std::string> items_;
  std::string connectionString_;
};

// The connection string as the command's context keeps it: every "/" after
// the first "Data Source=" becomes "\" (a server\instance name written with a
// slash in the request); a string without "Data Source=" is kept empty.
std::string GlobalAnslutningFrom(std::string_view connectionString);

}  // namespace vardbro
