#pragma once

#include <functional>
#include <pugixml.hpp>
#include <string>

#include "tanden/port/tanden_operations.h"

namespace vardbro::tanden {

// A data module's SOAP client as the port uses it: one exchange per call.
// The transport implements it and owns the envelopes; the port fills the
// request's Body and reads the answer's.
class SoapClient {
 public:
  using BodyWriter = std::function<void(pugi::xml_node body)>;
  using BodyReader = std::function<void(pugi::xml_node body)>;

  virtual ~SoapClient() = default;

  // Sends a request whose Body `writeBody` fills, under `soapAction` (empty:
  // the action is sent empty), and hands the answer's Body to `readBody`. A
  // SOAP fault, a transport failure or an abandoned exchange is thrown and
  // never reaches `readBody`.
  virtual void Exchange(const TandenOperation& operation, const std::string& soapAction, const BodyWriter& writeBody,
                        const BodyReader& readBody) = 0;
};

}  // namespace vardbro::tanden
