#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// What arrives at the service: a SOAP 1.2 envelope with the action in its
// Content-Type, or the attachment form (multipart/related, XOP) whose root
// part holds the envelope.
namespace vardbro::fksim {

enum class SoapVersion { Soap11, Soap12 };

inline constexpr std::string_view kSoap12Namespace = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr std::string_view kSoap11Namespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kXopIncludeNamespace = "http://www.w3.org/2004/08/xop/include";
inline constexpr std::string_view kXmlMimeNamespace = "http://www.w3.org/2005/05/xmlmime";

struct SoapRequest {
  SoapVersion version = SoapVersion::Soap12;
  bool attachmentForm = false;
  // The Content-Type's action parameter; none when absent (always so in the
  // attachment form, whose Content-Type replaces the one with the action).
  std::optional<std::string> action;
  std::string elementName;       // the local name of the Body's element
  std::string elementNamespace;  // its namespace
  // The Body's element as a document of its own; in the attachment form each
  // XOP include is replaced by the referenced part as base64 text and the
  // xmlmime contentType attribute by the model's unqualified one.
  std::string message;
  std::size_t attachmentBytes = 0;
};

// The plain form must be application/soap+xml in UTF-8 with a SOAP 1.2
// envelope; the attachment form may carry a SOAP 1.1 or 1.2 envelope. The
// Body must hold exactly one element. Throws RequestError naming what is
// wrong.
SoapRequest ParseSoapRequest(std::string_view contentType, std::string_view body);

}  // namespace vardbro::fksim
