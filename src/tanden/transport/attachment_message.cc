/*
 * Turns a request element that carries a file as Base64 text into a multipart/related MTOM body.
 * The element is parsed with pugixml and rewritten as a SOAP 1.1 envelope whose children use the
 * tan prefix, bound to the element's default namespace. Its content child becomes an XOP Include
 * that points at a second part holding the decoded bytes. The same head serves a log copy in which
 * a fixed note stands in for the bytes, and AttachmentContentTypeHeader gives the matching outer
 * Content-Type.
 */
#include "tanden/transport/attachment_message.h"

#include <optional>
#include <pugixml.hpp>
#include <stdexcept>

#include "util/base64.h"

namespace vardbro {

namespace {

constexpr std::string_view kSoap11EnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
constexpr std::string_view kXmlMimeNamespace = "http://www.w3.org/2005/05/xmlmime";
constexpr std::string_view kXopIncludeNamespace = "http://www.w3.org/2004/08/xop/include";
// The Content-ID of the file part; the Include's cid: reference must match it.
constexpr std::string_view kFileContentId = "1234567890";

// Double quotes are escaped only in attribute values, which are always written in double quotes.
// Apostrophes are left as they are in both.
std::string Escaped(std::string_view text, bool attribute) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// MIME lines end in CR LF.
std::string Line(std::string_view text) { return std::string(text) + "\r\n"; }

// The file's bytes from the Base64 text of the content element; the writer
// may have broken the text into lines.
std::string FileBytes(const pugi::xml_node& content) {
  std::string base64;
  // Whitespace is dropped before decoding, so Base64 wrapped by the sender decodes to the same
  // bytes.
  for (const char c : std::string_view(content.child_value())) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') base64 += c;
  }
  std::optional<std::string> bytes = Base64Decode(base64);
  if (!bytes) throw std::invalid_argument("the attachment's content is not Base64");
  return std::move(*bytes);
}

}  // namespace

AttachmentMessage BuildAttachmentMessage(std::string_view requestElementXml) {
  pugi::xml_document document;
  if (!document.load_buffer(requestElementXml.data(), requestElementXml.size())) {
    throw std::invalid_argument("the attachment request is no XML element");
  }
  const pugi::xml_node request = document.document_element();
  const std::string requestName = request.name();
  // pugixml does not resolve namespaces, so the default namespace is read as the plain xmlns
  // attribute. A prefixed or undeclared namespace leaves it empty, and the request is refused.
  const std::string typesNamespace = request.attribute("xmlns").value();
  if (requestName != kAttachmentRequestElement || typesNamespace.empty()) {
    throw std::invalid_argument("the attachment request is no " + std::string(kAttachmentRequestElement) +
                                " element with its namespace");
  }

  // The envelope start tag carries its three declarations on lines of their own.
  std::string envelope = Line("<soapenv:Envelope xmlns:soapenv=\"" + std::string(kSoap11EnvelopeNamespace) + "\"") +
                         Line("xmlns:tan=\"" + Escaped(typesNamespace, true) + "\"") +
                         Line("xmlns:xm=\"" + std::string(kXmlMimeNamespace) + "\">") +
                         "<soapenv:Header/><soapenv:Body><tan:" + requestName;
  for (const pugi::xml_attribute& attribute : request.attributes()) {
    const std::string_view name = attribute.name();
    // Namespace declarations are dropped because the envelope binds its own prefixes. Other
    // attributes stay unprefixed and are escaped again.
    if (name == "xmlns" || name.starts_with("xmlns:")) continue;
    envelope += " " + std::string(name) + "=\"" + Escaped(attribute.value(), true) + "\"";
  }
  envelope += ">";
  std::optional<std::string> file;
  for (const pugi::xml_node& child : request.children()) {
    // Only element children are copied; text, comments and whitespace between them are skipped.
    if (child.type() != pugi::node_element) continue;
    const std::string name = child.name();
    if (name == "content") {
      file = FileBytes(child);
      // The Base64 text is not copied into the envelope; the Include refers to the file part by
      // its Content-ID.
      envelope += "<tan:content xm:contentType=\"application/octet-stream\"><inc:Include href=\"cid:" +
                  std::string(kFileContentId) + "\" xmlns:inc=\"" + std::string(kXopIncludeNamespace) +
                  "\"/></tan:content>";
    } else {
      // Each other child keeps only its text value, escaped again, under the tan prefix.
      envelope += "<tan:" + name + ">" + Escaped(child.child_value(), false) + "</tan:" + name + ">";
    }
  }
  if (!file) throw std::invalid_argument("the attachment request has no content element");
  // The CR LF ends the envelope so that the next boundary starts on its own line.
  envelope += Line("</tan:" + requestName + "></soapenv:Body></soapenv:Envelope>");

  // Each delimiter line is the boundary parameter preceded by two hyphens; the closing delimiter
  // adds two more after it.
  const std::string boundary = "--" + std::string(kAttachmentBoundary);
  const std::string head =
      Line(boundary) + Line("Content-Type: application/xop+xml; charset=UTF-8; type=\"text/xml\"") +
      Line("Content-Transfer-Encoding: 8bit") + Line("Content-ID: <" + std::string(kAttachmentRootId) + ">") +
      Line("") + envelope + Line(boundary) + Line("Content-Type: image/jpeg") +
      Line("Content-Transfer-Encoding: binary") + Line("Content-ID: <" + std::string(kFileContentId) + ">") + Line("");
  const std::string end = boundary + "--";
  // The file bytes go in unchanged, followed by CR LF before the closing delimiter. The log copy
  // puts an empty line and the note in their place.
  return AttachmentMessage{head + Line(*file) + end, head + Line("") + Line("NOT LOGGING BLOBDATA") + end};
}

std::string AttachmentContentTypeHeader() {
  // start names the envelope part by the same Content-ID as its part header, in angle brackets,
  // and the boundary is the one the body uses.
  return "Content-Type: multipart/related; type=\"application/xop+xml\"; start=\"<" + std::string(kAttachmentRootId) +
         ">\"; start-info=\"text/xml\"; boundary=\"" + std::string(kAttachmentBoundary) + "\"";
}

}  // namespace vardbro
