#pragma once

#include <string>
#include <string_view>

namespace vardbro {

// The client tag of the update paths: "Vardbro på " and the computer's name,
// each character from U+00A1 to U+00FF except U+00AD written as the
// percent-encoding of its UTF-8 bytes in lower-case hexadecimal ("å" becomes
// "%c3%a5"); every other character stays as it is.
std::string EncodeClientTag(std::string_view text);
std::string ClientTag();

// A request path as it goes on the wire: blanks, control characters, bytes
// outside ASCII and the characters a URL cannot carry as they are become
// percent-encodings; "%" and the rest stay, so encodings already in the path
// reach the server unchanged.
std::string WirePath(std::string_view path);

}  // namespace vardbro
