#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vardbro {

// A statement was about to run with a parameter that was given no value since
// the query last ran. It is a fault of the calling code, which would
// otherwise send what an earlier run left behind; nothing is sent.
class ParameterNotGiven : public std::logic_error {
 public:
  ParameterNotGiven(std::string_view parameter, std::string_view query)
      : std::logic_error("parameter :" + std::string(parameter) + " of \"" + std::string(query) +
                         "\" was not given a value for this run") {}
};

}  // namespace vardbro
