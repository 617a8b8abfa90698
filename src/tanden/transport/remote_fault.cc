/*
 * Holds a SOAP fault's fields in an exception and builds its reply-line text by searching the
 * detail text for element markers, with no XML parsing.
 */
#include "tanden/transport/remote_fault.h"

#include <string_view>

#include "util/text.h"

namespace vardbro {

std::string_view ElementText(std::string_view text, std::string_view tag) {
  return TextBetweenMarkers(text, "<" + std::string(tag) + ">", "</" + std::string(tag) + ">");
}

ERemotableException::ERemotableException(const std::string& message, std::string faultActor, std::string faultCode,
                                         std::string faultDetail)
    : std::runtime_error(message),
      faultActor_(std::move(faultActor)),
      faultCode_(std::move(faultCode)),
      faultDetail_(std::move(faultDetail)) {}

std::string FaultText(const ERemotableException& fault) {
  const std::string_view detail = fault.FaultDetail();
  const std::string_view errorText = ElementText(detail, "error-text");
  // Only the blank test trims: a detail of "<error-text>  </error-text>" falls back to
  // faultstring, while " Fel " is used untrimmed.
  if (!Trim(errorText).empty()) {
    return "ERROR: Feltext: " + std::string(errorText) +
           "\rFeldetaljer: " + std::string(ElementText(detail, "error-details"));
  }
  return "ERROR: " + std::string(ElementText(detail, "faultstring")) +
         "\rFeldetaljer: " + std::string(ElementText(detail, "detail"));
}

}  // namespace vardbro
