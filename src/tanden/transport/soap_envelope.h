#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

// The SOAP 1.2 envelope around the requests and answers of FK's service.
namespace vardbro {

inline constexpr std::string_view kSoap12EnvelopeNamespace = "http://www.w3.org/2003/05/soap-envelope";

// The request as it is sent: the declaration <?xml version="1.0"?>, CR LF,
// and the envelope (prefix "SOAP-ENV") whose body holds `bodyElementXml`.
// Throws std::invalid_argument when that is not exactly one XML element.
std::string SoapRequestEnvelope(std::string_view bodyElementXml);

// An element as XML text that stands on its own: the namespace declarations
// it inherits from its ancestors are written onto it.
std::string StandaloneElementXml(const pugi::xml_node& element);

// Parses an answer into `document` and gives its Body element, which holds
// one element at least. Throws ERemotableException when the body holds a
// fault (SOAP 1.2, or 1.1), and SoapTransportError when the text is no SOAP
// envelope or its body is empty.
pugi::xml_node ParseSoapAnswer(std::string_view answer, pugi::xml_document& document);

// The element of the answer's body, as StandaloneElementXml; throws as
// ParseSoapAnswer.
std::string SoapAnswerBody(std::string_view answer);

}  // namespace vardbro
