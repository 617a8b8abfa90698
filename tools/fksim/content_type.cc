/*
 * Splits a Content-Type header into a lower-cased media type and a map of lower-cased parameter
 * names to their values. ParseContentType walks the text one ";" at a time and hands each value to
 * ReadValue. ReadValue reads a plain or quoted value and moves the shared cursor onto the next ";"
 * or to the end, where the loop picks up again.
 */
#include "fksim/content_type.h"

#include "fksim/request_error.h"
#include "util/text.h"

namespace vardbro::fksim {
namespace {

// The parameter text up to the next ";" outside quotes, with quotes and
// backslash escapes removed.
std::string ReadValue(std::string_view text, std::size_t& at) {
  std::string value;
  // The caller has already skipped the blanks after "=", so a value counts as quoted only when its
  // first non-blank character is a quote.
  const bool quoted = at < text.size() && text[at] == '"';
  if (!quoted) {
    const std::size_t end = text.find(';', at);
    // For "charset = utf-8 ; boundary=x" the value is "utf-8", and the cursor stops on the ";".
    value = std::string(Trim(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at)));
    at = end == std::string_view::npos ? text.size() : end;
    return value;
  }
  for (++at; at < text.size(); ++at) {
    // A backslash takes the next character literally, so "a\"b" yields a"b. A backslash as the
    // very last character is kept as-is and then fails as unterminated.
    if (text[at] == '\\' && at + 1 < text.size()) {
      value += text[++at];
    } else if (text[at] == '"') {
      // Anything between the closing quote and the next ";" is dropped.
      at = text.find(';', at);
      if (at == std::string_view::npos) at = text.size();
      return value;
    } else {
      value += text[at];
    }
  }
  throw RequestError("the Content-Type has an unterminated quoted value: " + std::string(text));
}

}  // namespace

std::string ContentType::Parameter(const std::string& name) const {
  const auto found = parameters.find(name);
  return found == parameters.end() ? std::string() : found->second;
}

ContentType ParseContentType(std::string_view text) {
  ContentType result;
  std::size_t at = text.find(';');
  result.mediaType = ToLowerAscii(Trim(text.substr(0, at)));
  while (at != std::string_view::npos && at < text.size()) {
    ++at;  // past ";"
    const std::size_t equals = text.find('=', at);
    const std::size_t next = text.find(';', at);
    // A segment with no "=" before the next ";" is allowed only when blank, as in "text/xml;;" or
    // a trailing ";"; otherwise the header is refused.
    if (equals == std::string_view::npos || (next != std::string_view::npos && next < equals)) {
      if (Trim(text.substr(at, next == std::string_view::npos ? std::string_view::npos : next - at)).empty()) {
        at = next;
        continue;
      }
      throw RequestError("the Content-Type has a parameter without a value: " + std::string(text));
    }
    const std::string name = ToLowerAscii(Trim(text.substr(at, equals - at)));
    at = equals + 1;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    // A parameter named twice keeps the later value.
    result.parameters[name] = ReadValue(text, at);
  }
  return result;
}

}  // namespace vardbro::fksim
