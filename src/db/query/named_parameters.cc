/*
 * Rewrites a statement's ":name" parameters into "?" markers in one left-to-right scan that copies
 * each character or skipped stretch to the output. Quoted text, bracketed names and comments are
 * copied whole, so colons inside them stay as they are. "::" is copied as two characters, and each
 * name found is recorded in order.
 */
#include "db/query/named_parameters.h"

namespace vardbro {

namespace {

// Bytes of 0x80 and above count as name characters, so UTF-8 letters may appear in names.
bool IsNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         (static_cast<unsigned char>(c) >= 0x80);
}

// The position just after a quoted stretch that starts at `start` and ends
// with `close`, where a doubled closing character stands for itself.
size_t SkipQuoted(std::string_view text, size_t start, char close) {
  size_t pos = start + 1;
  while (pos < text.size()) {
    if (text[pos] == close) {
      if (pos + 1 < text.size() && text[pos + 1] == close) {
        pos += 2;
        continue;
      }
      return pos + 1;
    }
    ++pos;
  }
  // An unterminated quote runs to the end of the text.
  return text.size();
}

size_t SkipComment(std::string_view text, size_t start) {
  // The caller has already checked that start + 1 is inside the text. A line comment stops before
  // its newline, which is then copied as ordinary text.
  if (text[start + 1] == '-') {
    const size_t end = text.find('\n', start);
    return end == std::string_view::npos ? text.size() : end;
  }
  const size_t end = text.find("*/", start + 2);
  return end == std::string_view::npos ? text.size() : end + 2;
}

}  // namespace

PositionalStatement ToPositional(std::string_view statement) {
  PositionalStatement result;
  result.text.reserve(statement.size());
  size_t pos = 0;
  while (pos < statement.size()) {
    const char c = statement[pos];
    size_t next = pos + 1;
    if (c == '\'' || c == '"') {
      next = SkipQuoted(statement, pos, c);
    } else if (c == '[') {
      next = SkipQuoted(statement, pos, ']');
    } else if ((c == '-' || c == '/') && pos + 1 < statement.size() && statement[pos + 1] == (c == '-' ? '-' : '*')) {
      next = SkipComment(statement, pos);
    } else if (c == ':') {
      // Taking both colons together stops the second one from starting a name, as in "x::text".
      if (pos + 1 < statement.size() && statement[pos + 1] == ':') {
        next = pos + 2;
      } else if (pos + 1 < statement.size() && IsNameCharacter(statement[pos + 1])) {
        size_t end = pos + 1;
        while (end < statement.size() && IsNameCharacter(statement[end])) ++end;
        result.markers.emplace_back(statement.substr(pos + 1, end - pos - 1));
        result.text += '?';
        pos = end;
        continue;
      }
    }
    // A colon that starts no name, as in ": b", arrives here and is copied as it stands.
    result.text.append(statement.substr(pos, next - pos));
    pos = next;
  }
  return result;
}

}  // namespace vardbro
