/*
 * Builds the HTTP answers as raw UTF-8 XML: an XML declaration, then an Envelope and a Body under
 * the prefix SOAP-ENV. The prefix is bound to the 1.2 or 1.1 namespace by the request's version,
 * and the answer carries that version's content type. A normal answer copies one parsed answer
 * element into the Body and goes with status 200. A fault writes the version's own fault layout
 * around an ErrorResponse detail and goes with status 500.
 */
#include "fksim/soap_response.h"

#include <pugixml.hpp>
#include <sstream>
#include <stdexcept>

#include "tanden/model/elements.h"
#include "tanden/model/message_reader.h"
#include "tanden/model/message_writer.h"

namespace vardbro::fksim {
namespace {

constexpr std::string_view kPrefix = "SOAP-ENV";

std::string Qualified(std::string_view local) { return std::string(kPrefix) + ":" + std::string(local); }

pugi::xml_node StartEnvelope(pugi::xml_document& document, SoapVersion version) {
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  pugi::xml_node envelope = document.append_child(Qualified("Envelope").c_str());
  envelope.append_attribute(("xmlns:" + std::string(kPrefix)).c_str()) =
      std::string(version == SoapVersion::Soap12 ? kSoap12Namespace : kSoap11Namespace).c_str();
  return envelope.append_child(Qualified("Body").c_str());
}

void AppendElementText(pugi::xml_node parent, std::string_view elementText) {
  pugi::xml_document element;
  // Answer text that does not parse throws std::logic_error instead of producing a fault;
  // append_copy copies the root, so the temporary document may go out of scope.
  if (!element.load_buffer(elementText.data(), elementText.size(), tanden::kMessageParseOptions, pugi::encoding_utf8)) {
    throw std::logic_error("an answer element that is not well-formed XML");
  }
  parent.append_copy(element.document_element());
}

std::string_view ContentTypeOf(SoapVersion version) {
  return version == SoapVersion::Soap12 ? "application/soap+xml; charset=utf-8" : "text/xml; charset=utf-8";
}

HttpAnswer Finish(const pugi::xml_document& document, SoapVersion version, int status) {
  std::ostringstream text;
  document.save(text, "", pugi::format_raw, pugi::encoding_utf8);
  return {status, std::string(ContentTypeOf(version)), text.str()};
}

}  // namespace

HttpAnswer SoapAnswer(SoapVersion version, std::string_view answerElement) {
  pugi::xml_document document;
  AppendElementText(StartEnvelope(document, version), answerElement);
  return Finish(document, version, 200);
}

HttpAnswer RawAnswer(SoapVersion version, std::string body) {
  return {200, std::string(ContentTypeOf(version)), std::move(body)};
}

HttpAnswer SoapFaultAnswer(SoapVersion version, const SoapFault& fault, const std::string& typesNamespace) {
  tanden::ErrorResponse detail;
  detail.requestId = fault.requestId;
  // An empty organization number leaves the element out; otherwise the text is handed to
  // tanden::Decimal.
  if (!fault.organizationNumber.empty()) detail.organizationNumber = tanden::Decimal(fault.organizationNumber);
  detail.error = fault.errors;
  const std::string detailText = tanden::WriteMessageText(detail, typesNamespace);

  pugi::xml_document document;
  pugi::xml_node faultNode = StartEnvelope(document, version).append_child(Qualified("Fault").c_str());
  if (version == SoapVersion::Soap12) {
    // In 1.2 the code is qualified with the envelope prefix, so "Sender" becomes
    // "SOAP-ENV:Sender", and the reason text carries xml:lang "sv".
    faultNode.append_child(Qualified("Code").c_str())
        .append_child(Qualified("Value").c_str())
        .text()
        .set(Qualified(fault.code).c_str());
    pugi::xml_node text = faultNode.append_child(Qualified("Reason").c_str()).append_child(Qualified("Text").c_str());
    text.append_attribute("xml:lang") = "sv";
    text.text().set(fault.reason.c_str());
    AppendElementText(faultNode.append_child(Qualified("Detail").c_str()), detailText);
  } else {
    // SOAP 1.1 has only Client and Server: "Sender" maps to "SOAP-ENV:Client", and any other code,
    // such as "Receiver", maps to "SOAP-ENV:Server"; the 1.1 children are unqualified.
    faultNode.append_child("faultcode").text().set(Qualified(fault.code == "Sender" ? "Client" : "Server").c_str());
    faultNode.append_child("faultstring").text().set(fault.reason.c_str());
    AppendElementText(faultNode.append_child("detail"), detailText);
  }
  return Finish(document, version, 500);
}

}  // namespace vardbro::fksim
