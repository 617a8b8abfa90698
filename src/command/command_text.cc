/*
 * Splits a command document into comma-separated items and finds name=value parameters among them.
 * CommandParameters keeps the items and answers Value and Has with a linear search for the first
 * matching name. The connection string is cut straight from the document instead, since its blanks
 * would split it into items.
 */
#include "command/command_text.h"

#include "util/text.h"

namespace vardbro {

namespace {

bool IsSeparatorCharacter(char c) {
  const auto code = static_cast<unsigned char>(c);
  // NUL and bytes above 32, ISO-8859-1 letters included, stay item content.
  return code >= 1 && code <= 32;
}

}  // namespace

std::vector<std::string> ReadCommaText(std::string_view document) {
  std::vector<std::string> items;
  size_t pos = 0;
  const auto skipSeparators = [&] {
    while (pos < document.size() && IsSeparatorCharacter(document[pos])) ++pos;
  };
  skipSeparators();
  while (pos < document.size()) {
    std::string item;
    if (document[pos] == '"') {
      // An unclosed quote runs to the end of the document. Text straight after a closing quote
      // starts a new item: "\"a\"b,c" gives "a", "b", "c".
      for (++pos; pos < document.size(); ++pos) {
        if (document[pos] == '"') {
          if (pos + 1 < document.size() && document[pos + 1] == '"') {
            item.push_back('"');
            ++pos;
            continue;
          }
          ++pos;
          break;
        }
        item.push_back(document[pos]);
      }
    } else {
      // An unquoted item may be empty: in ",,", the second comma stops it at once and an empty
      // item is pushed.
      while (pos < document.size() && document[pos] != ',' && !IsSeparatorCharacter(document[pos])) {
        item.push_back(document[pos++]);
      }
    }
    items.push_back(std::move(item));
    skipSeparators();
    // Without a comma the loop still goes on, so "a = 1" yields "a", "=" and "1".
    if (pos < document.size() && document[pos] == ',') {
      ++pos;
      skipSeparators();
      // Otherwise the loop would end with no item for the trailing comma.
      if (pos == document.size()) items.emplace_back();  // a comma at the very end
    }
  }
  return items;
}

CommandParameters::CommandParameters(std::string_view document) : items_(ReadCommaText(document)) {
  constexpr std::string_view kMarker = "connectionstring=";
  // The search is over the raw document and is case-sensitive. Everything after the first match is
  // taken, later commas included.
  if (const size_t at = document.find(kMarker); at != std::string_view::npos) {
    connectionString_ = std::string(document.substr(at + kMarker.size()));
  }
}

const std::string* CommandParameters::Find(std::string_view name) const {
  for (const std::string& item : items_) {
    const size_t equals = item.find('=');
    // Items without "=" never match, and only the text before the first "=" is compared.
    if (equals != std::string::npos && IEquals(std::string_view(item).substr(0, equals), name)) return &item;
  }
  return nullptr;
}

std::string CommandParameters::Value(std::string_view name) const {
  const std::string* item = Find(name);
  // The find cannot fail here, since Find returned only items that hold an "=".
  return item == nullptr ? std::string() : item->substr(item->find('=') + 1);
}

bool CommandParameters::Has(std::string_view name) const { return Find(name) != nullptr; }

std::string GlobalAnslutningFrom(std::string_view connectionString) {
  constexpr std::string_view kDataSource = "Data Source=";
  const size_t at = connectionString.find(kDataSource);
  if (at == std::string_view::npos) return {};
  // The text before the marker is kept as it is, so "Pass/word" keeps its slash; only slashes from
  // the marker on become backslashes.
  return std::string(connectionString.substr(0, at)) + ReplaceAll(connectionString.substr(at), "/", "\\");
}

}  // namespace vardbro
