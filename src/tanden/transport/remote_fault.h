#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vardbro {

// A SOAP fault that FK returned instead of an answer. The detail is the XML
// of the fault's detail element as text (FK puts its FK.TV.ErrorResponse
// there).
class ERemotableException : public std::runtime_error {
 public:
  ERemotableException(const std::string& message, std::string faultActor, std::string faultCode,
                      std::string faultDetail);

  std::string Message() const { return what(); }
  const std::string& FaultActor() const { return faultActor_; }
  const std::string& FaultCode() const { return faultCode_; }
  const std::string& FaultDetail() const { return faultDetail_; }

 private:
  std::string faultActor_;
  std::string faultCode_;
  std::string faultDetail_;
};

// The text between the first `<tag>` and the next `</tag>` of a fault's
// detail: up to the end when the closing tag is missing, empty when the
// opening one is.
std::string_view ElementText(std::string_view text, std::string_view tag);

// The reply-line text of a fault: "ERROR: Feltext: " + FK's error-text +
// CR + "Feldetaljer: " + its error-details when the detail carries an
// error-text that is not blank; otherwise "ERROR: " + faultstring + CR +
// "Feldetaljer: " + detail, both also looked for in the detail text.
std::string FaultText(const ERemotableException& fault);

}  // namespace vardbro
