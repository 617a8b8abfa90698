/*
 * Converts between the program's UTF-8 strings and the SQLWCHAR units of the wide ODBC functions
 * by way of a little-endian UTF-16 byte string. It copies those bytes into or out of wide storage.
 */
#include "db/odbc/wide_text.h"

#include <cstring>

#include "util/encoding.h"

namespace vardbro {

// The byte counts in the memcpy calls below assume exactly two bytes per code unit.
static_assert(sizeof(SQLWCHAR) == 2, "the ODBC driver manager must use UTF-16 wide characters");

WideText ToWide(std::string_view utf8) {
  const std::string bytes = Utf8ToUtf16Le(utf8);
  WideText wide(bytes.size() / 2, 0);
  std::memcpy(wide.data(), bytes.data(), wide.size() * sizeof(SQLWCHAR));
  return wide;
}

std::string FromWide(const SQLWCHAR* text, size_t units) {
  std::string bytes(units * sizeof(SQLWCHAR), '\0');
  std::memcpy(bytes.data(), text, bytes.size());
  return Utf16LeToUtf8(bytes);
}

std::string FromWide(const WideText& text) { return FromWide(text.data(), text.size()); }

}  // namespace vardbro
