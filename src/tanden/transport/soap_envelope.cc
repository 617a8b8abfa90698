/*
 * Wraps an outgoing request element in a SOAP 1.2 envelope and takes incoming answers apart again,
 * using pugixml. SoapRequestEnvelope parses the request only to check that it is exactly one
 * element, then builds the envelope as text around the caller's own bytes. ParseSoapAnswer parses
 * an answer into the caller's document, requires an Envelope whose Body holds an element, and
 * turns a Fault there into ERemotableException. SoapAnswerBody then writes the body's first
 * element out with StandaloneElementXml, which copies inherited namespace declarations onto it.
 * Elements are matched by local name only, whatever prefix or namespace they carry.
 */
#include "tanden/transport/soap_envelope.h"

#include <sstream>
#include <stdexcept>

#include "tanden/model/message_reader.h"
#include "tanden/transport/remote_fault.h"
#include "tanden/transport/transport_errors.h"

namespace vardbro {

namespace {

// Drops any prefix, so "env:Body" gives "Body" and "Body" stays "Body"; the namespace the prefix
// stands for is never looked at.
std::string_view LocalName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Gives a null node when no element child matches, which tests false and whose child_value() is
// empty, so callers need no separate check.
pugi::xml_node ChildNamed(const pugi::xml_node& parent, std::string_view localName) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && LocalName(child) == localName) return child;
  }
  return {};
}

// Skips text, comments and other non-element nodes; null when the parent has no element child.
pugi::xml_node FirstElement(const pugi::xml_node& parent) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) return child;
  }
  return {};
}

// The text of the first child of that name (of one of two names: SOAP 1.2,
// SOAP 1.1), or of its grandchild `inner` in SOAP 1.2.
std::string FaultField(const pugi::xml_node& fault, std::string_view soap12, std::string_view inner,
                       std::string_view soap11) {
  if (pugi::xml_node field = ChildNamed(fault, soap12)) {
    // When the SOAP 1.2 element is present it wins even if its inner element is missing, and the
    // field is then empty rather than read from the SOAP 1.1 name.
    return inner.empty() ? field.child_value() : ChildNamed(field, inner).child_value();
  }
  return ChildNamed(fault, soap11).child_value();
}

[[noreturn]] void RaiseFault(const pugi::xml_node& fault) {
  // Detail is the SOAP 1.2 name and detail the SOAP 1.1 one; the detail goes into the exception as
  // standalone XML so that its prefixes still resolve outside the envelope.
  pugi::xml_node detail = ChildNamed(fault, "Detail");
  if (!detail) detail = ChildNamed(fault, "detail");
  throw ERemotableException(
      FaultField(fault, "Reason", "Text", "faultstring"), FaultField(fault, "Role", "", "faultactor"),
      FaultField(fault, "Code", "Value", "faultcode"), detail ? StandaloneElementXml(detail) : std::string());
}

std::string Excerpt(std::string_view text) {
  constexpr size_t kLength = 200;
  // At most 200 bytes of the answer, with an ellipsis added only when something was cut.
  return std::string(text.substr(0, kLength)) + (text.size() > kLength ? "…" : "");
}

}  // namespace

std::string SoapRequestEnvelope(std::string_view bodyElementXml) {
  pugi::xml_document body;
  // parse_declaration makes an XML declaration a node of its own, so a body that starts with one
  // has a non-element first child and is refused below.
  const pugi::xml_parse_result parsed =
      body.load_buffer(bodyElementXml.data(), bodyElementXml.size(), pugi::parse_default | pugi::parse_declaration);
  const pugi::xml_node element = body.first_child();
  // Refuses a parse error, empty text, a first node that is no element, and any node after the
  // element.
  if (!parsed || !element || element.type() != pugi::node_element || element.next_sibling()) {
    throw std::invalid_argument("the request body is not one XML element: " +
                                std::string(parsed ? "other content beside it" : parsed.description()));
  }
  // The caller's text is inserted unchanged, not a re-serialised tree, so the element is sent byte
  // for byte as given.
  return "<?xml version=\"1.0\"?>\r\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + std::string(kSoap12EnvelopeNamespace) +
         "\"><SOAP-ENV:Body>" + std::string(bodyElementXml) + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string StandaloneElementXml(const pugi::xml_node& element) {
  pugi::xml_document copy;
  // The deep copy sits in a document of its own, cut off from the ancestors that declared its
  // prefixes.
  pugi::xml_node root = copy.append_copy(element);
  // Walks from the nearest ancestor outward, and an attribute already on the copy is never
  // overwritten, so the innermost declaration of a prefix wins and the element's own declarations
  // stay.
  for (pugi::xml_node ancestor = element.parent(); ancestor; ancestor = ancestor.parent()) {
    for (const pugi::xml_attribute& attribute : ancestor.attributes()) {
      const std::string_view name = attribute.name();
      const bool declaration = name == "xmlns" || name.starts_with("xmlns:");
      if (declaration && !root.attribute(attribute.name())) root.append_attribute(attribute.name()) = attribute.value();
    }
  }
  std::ostringstream text;
  // No indentation, no line breaks and no XML declaration, so the result is the element alone.
  copy.save(text, "", pugi::format_raw | pugi::format_no_declaration);
  return text.str();
}

pugi::xml_node ParseSoapAnswer(std::string_view answer, pugi::xml_document& document) {
  const pugi::xml_parse_result parsed =
      document.load_buffer(answer.data(), answer.size(), tanden::kMessageParseOptions);
  if (!parsed) {
    throw UnreadableSoapAnswer(std::string("FK's answer is no XML (") + parsed.description() + "): " + Excerpt(answer),
                               answer);
  }
  const pugi::xml_node envelope = document.document_element();
  const pugi::xml_node body = ChildNamed(envelope, "Body");
  // Only local names are compared, so an envelope in any namespace, SOAP 1.1 included, passes this
  // check.
  if (LocalName(envelope) != "Envelope" || !body) {
    throw UnreadableSoapAnswer("FK's answer is no SOAP envelope: " + Excerpt(answer), answer);
  }
  const pugi::xml_node content = FirstElement(body);
  if (!content) throw UnreadableSoapAnswer("FK's answer has an empty SOAP body", answer);
  // A Fault counts only as the body's first element.
  if (LocalName(content) == "Fault") RaiseFault(content);
  // The returned node lives in `document`, which must outlive every use of it.
  return body;
}

std::string SoapAnswerBody(std::string_view answer) {
  pugi::xml_document document;
  // The document lives only for this call, so the element is serialised before returning.
  return StandaloneElementXml(FirstElement(ParseSoapAnswer(answer, document)));
}

}  // namespace vardbro
