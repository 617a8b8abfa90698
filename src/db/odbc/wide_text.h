#pragma once

#include <sql.h>
#include <sqlucode.h>

#include <string>
#include <string_view>

// The database client speaks UTF-16 (SQLWCHAR) through its wide functions, so
// that text reaches every driver without depending on a client character set;
// inside the program text is UTF-8.
namespace vardbro {

using WideText = std::basic_string<SQLWCHAR>;

WideText ToWide(std::string_view utf8);
// `units` UTF-16 code units of `text`.
std::string FromWide(const SQLWCHAR* text, size_t units);
std::string FromWide(const WideText& text);

}  // namespace vardbro
