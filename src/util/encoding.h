#pragma once

#include <string>
#include <string_view>

// Conversions at the edges of the program. Inside, every text is UTF-8.
namespace vardbro {

bool IsValidUtf8(std::string_view bytes);

// Windows-1252 ("ANSI" on Swedish Windows). The five undefined codes map to
// the C1 control characters of the same value, as Windows does.
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters that Windows-1252 cannot hold become `replacement`.
std::string Utf8ToCp1252(std::string_view text, char replacement = '?');

// ISO-8859-1, the command server's reply encoding: each byte is the code
// point of the same value.
std::string Latin1ToUtf8(std::string_view bytes);
std::string Utf8ToLatin1(std::string_view text, char replacement = '?');

// Text received from outside: UTF-8 when the bytes are valid UTF-8,
// otherwise Windows-1252.
std::string ExternalTextToUtf8(std::string_view bytes);

// UTF-16 little endian without BOM. Unpaired surrogates become U+FFFD; an odd
// trailing byte is ignored.
std::string Utf16LeToUtf8(std::string_view bytes);
std::string Utf8ToUtf16Le(std::string_view text);

}  // namespace vardbro
