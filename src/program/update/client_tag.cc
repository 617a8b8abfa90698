/*
 * Turns text into the two encodings the update requests use. The client tag percent-encodes only
 * the UTF-8 pairs for U+00A1..U+00FF except U+00AD. The wire path encodes each byte a request line
 * cannot carry and leaves "%", so encodings already in the path pass through unchanged.
 */
#include "program/update/client_tag.h"

#include <cstdio>

#include "util/computer_name.h"

namespace vardbro {

namespace {

void AppendPercentEncoded(std::string& out, unsigned char byte) {
  char encoded[4];
  // The four-byte buffer holds "%", two lower-case hex digits and the terminator, so 0xE5 gives
  // "%e5".
  std::snprintf(encoded, sizeof encoded, "%%%02x", byte);
  out += encoded;
}

}  // namespace

std::string EncodeClientTag(std::string_view text) {
  std::string tag;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // U+0080..U+00FF are the two-byte sequences led by 0xC2 or 0xC3.
    if ((lead == 0xC2 || lead == 0xC3) && i + 1 < text.size()) {
      const auto trail = static_cast<unsigned char>(text[i + 1]);
      // Example: 0xC3 0xA5 gives (3 << 6) | 0x25 = 0xE5, which is encoded; a trail byte of the
      // wrong form, or a lead byte at the very end, falls through and is copied raw.
      const unsigned codePoint = ((lead & 0x1Fu) << 6) | (trail & 0x3Fu);
      if ((trail & 0xC0u) == 0x80u && codePoint >= 0xA1 && codePoint != 0xAD) {
        AppendPercentEncoded(tag, lead);
        AppendPercentEncoded(tag, trail);
        ++i;
        continue;
      }
    }
    tag += text[i];
  }
  return tag;
}

std::string ClientTag() { return EncodeClientTag("Vardbro på " + ComputerName()); }

std::string WirePath(std::string_view path) {
  std::string wire;
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '\\' ||
        c == '^' || c == '`' || c == '{' || c == '|' || c == '}') {
      AppendPercentEncoded(wire, byte);
    } else {
      wire += c;
    }
  }
  return wire;
}

}  // namespace vardbro
