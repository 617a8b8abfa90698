/*
 * Builds the wire text of a Reply from its kind: a prefix for OK and error, none for notice or
 * empty.
 */
#include "command/reply.h"

namespace vardbro {

namespace {
constexpr std::string_view kOkPrefix = "OK:";
constexpr std::string_view kErrorPrefix = "ERROR: ";
}  // namespace

Reply Reply::ErrorLine(std::string_view line) {
  // Strips at most one prefix, and Error adds it back, so "ERROR: x" becomes "ERROR: x", never
  // "ERROR: ERROR: x".
  if (line.starts_with(kErrorPrefix)) line.remove_prefix(kErrorPrefix.size());
  return Error(std::string(line));
}

std::string Reply::WireText() const {
  switch (kind_) {
    case Kind::Ok:
      return std::string(kOkPrefix) + text_;
    case Kind::Error:
      return std::string(kErrorPrefix) + text_;
    case Kind::Notice:
      return text_;
    case Kind::None:
      break;
  }
  return {};
}

}  // namespace vardbro
