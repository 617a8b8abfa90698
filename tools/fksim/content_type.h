#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vardbro::fksim {

// An HTTP or MIME Content-Type: the media type in lower case and its
// parameters, names in lower case, values unquoted.
struct ContentType {
  std::string mediaType;
  std::map<std::string, std::string> parameters;

  // Empty when the parameter is absent.
  std::string Parameter(const std::string& name) const;
  bool Has(const std::string& name) const { return parameters.contains(name); }
};

// Throws RequestError on a parameter without "=" or an unterminated quote.
ContentType ParseContentType(std::string_view text);

}  // namespace vardbro::fksim
