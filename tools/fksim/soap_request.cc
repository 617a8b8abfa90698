/*
 * Turns an HTTP request's Content-Type and body into a SoapRequest, throwing RequestError at the
 * first thing found wrong. A multipart/related body is split into its root part and attachments.
 * The root must be UTF-8 and may hold a SOAP 1.1 or 1.2 envelope, and each XOP include in the
 * Body's element is replaced by its part's bytes as base64. Every part must be referenced. An
 * application/soap+xml body must be UTF-8 and SOAP 1.2, and only that form reads the action
 * parameter. Both forms end in Describe, which takes the Body element's name, namespace and
 * standalone text.
 */
#include "fksim/soap_request.h"

#include <pugixml.hpp>
#include <vector>

#include "fksim/content_type.h"
#include "fksim/multipart_related.h"
#include "fksim/request_error.h"
#include "fksim/xml_names.h"
#include "tanden/model/document_text.h"
#include "tanden/model/message_reader.h"
#include "util/base64.h"
#include "util/text.h"

namespace vardbro::fksim {
namespace {

void ParseXml(pugi::xml_document& document, std::string_view text) {
  const pugi::xml_parse_result parsed =
      document.load_buffer(text.data(), text.size(), tanden::kMessageParseOptions, pugi::encoding_utf8);
  if (!parsed) {
    throw RequestError("the envelope is not well-formed XML: " + std::string(parsed.description()) + " at byte " +
                       std::to_string(parsed.offset));
  }
}

// The Body's only element, after checking the envelope around it.
pugi::xml_node BodyElement(const pugi::xml_document& document, SoapVersion& version, bool soap11Allowed) {
  const pugi::xml_node envelope = document.document_element();
  const std::string envelopeNamespace = NamespaceOf(envelope);
  if (LocalNameOf(envelope.name()) != "Envelope") {
    throw RequestError("the document is not a SOAP envelope: its root is " + std::string(envelope.name()));
  }
  // A 1.1 envelope is accepted only when soap11Allowed, as in the attachment form; otherwise it
  // fails here with a message naming the SOAP 1.2 namespace.
  if (envelopeNamespace == kSoap12Namespace) {
    version = SoapVersion::Soap12;
  } else if (envelopeNamespace == kSoap11Namespace && soap11Allowed) {
    version = SoapVersion::Soap11;
  } else {
    throw RequestError("the envelope's namespace \"" + envelopeNamespace + "\" is not that of SOAP 1.2 (" +
                       std::string(kSoap12Namespace) + ")");
  }
  pugi::xml_node body;
  // The Body must be an element child of the envelope in the envelope's own namespace, so a Body
  // of the other SOAP namespace is not taken.
  for (const pugi::xml_node child : envelope.children()) {
    if (child.type() == pugi::node_element && LocalNameOf(child.name()) == "Body" &&
        NamespaceOf(child) == envelopeNamespace) {
      body = child;
    }
  }
  if (!body) throw RequestError("the envelope has no Body");
  // Only element children count, so whitespace and comments around the request are ignored; an
  // empty Body and a Body with two requests both throw.
  std::vector<pugi::xml_node> elements;
  for (const pugi::xml_node child : body.children()) {
    if (child.type() == pugi::node_element) elements.push_back(child);
  }
  if (elements.size() != 1) {
    throw RequestError("the Body holds " + std::to_string(elements.size()) + " elements instead of one request");
  }
  return elements.front();
}

// The includes are collected in full before any change, because ResolveIncludes then removes each
// include from the tree, and a walk over a changing tree could lose its place.
std::vector<pugi::xml_node> XopIncludes(pugi::xml_node element) {
  std::vector<pugi::xml_node> includes;
  for (pugi::xml_node node = element.first_child(); node;) {
    if (node.type() == pugi::node_element && LocalNameOf(node.name()) == "Include" &&
        NamespaceOf(node) == kXopIncludeNamespace) {
      includes.push_back(node);
    }
    // Depth first, within `element`.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != element && !node.next_sibling()) node = node.parent();
    if (node == element) break;
    node = node.next_sibling();
  }
  return includes;
}

// Puts each referenced part back into the element that includes it, as the
// base64 text the model reads, and returns the number of bytes put back.
std::size_t ResolveIncludes(pugi::xml_node element, const std::vector<MimePart>& attachments) {
  std::vector<bool> used(attachments.size(), false);
  std::size_t bytes = 0;
  for (pugi::xml_node include : XopIncludes(element)) {
    const std::string href = include.attribute("href").value();
    if (!href.starts_with("cid:")) throw RequestError("an XOP include has the href \"" + href + "\", not cid:…");
    // For href "cid:part1" the id is "part1", compared in order with each part's ContentId(); the
    // first match is taken.
    const std::string id = href.substr(4);
    std::size_t index = 0;
    while (index < attachments.size() && attachments[index].ContentId() != id) ++index;
    if (index == attachments.size())
      throw RequestError("no part has the Content-ID <" + id + "> that " + href + " names");
    used[index] = true;

    pugi::xml_node holder = include.parent();
    // The holder may hold only the include and whitespace text, since all its children are
    // replaced by the base64 text.
    for (const pugi::xml_node sibling : holder.children()) {
      if (sibling != include && (sibling.type() == pugi::node_element || !Trim(sibling.value()).empty())) {
        throw RequestError("the element " + std::string(holder.name()) + " holds more than its XOP include");
      }
    }
    while (holder.first_child()) holder.remove_child(holder.first_child());
    holder.text().set(Base64Encode(attachments[index].body).c_str());
    // The next attribute is taken before any removal so the loop keeps its place; an xmlmime
    // contentType under any prefix bound to that namespace becomes a plain contentType with the
    // same value, appended last.
    for (pugi::xml_attribute attribute = holder.first_attribute(); attribute;) {
      pugi::xml_attribute next = attribute.next_attribute();
      const std::string_view name = attribute.name();
      if (LocalNameOf(name) == "contentType" && !PrefixOf(name).empty() &&
          NamespaceOfPrefix(holder, PrefixOf(name)) == kXmlMimeNamespace) {
        const std::string value = attribute.value();
        holder.remove_attribute(attribute);
        holder.append_attribute("contentType") = value.c_str();
      }
      attribute = next;
    }
    // Raw bytes are counted, not base64 length: a 3-byte part "abc" is written as "YWJj" and adds
    // 3.
    bytes += attachments[index].body.size();
  }
  // Every attachment must be named by some include, so a stray part fails the whole request.
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    if (!used[i]) throw RequestError("the part <" + attachments[i].ContentId() + "> is not referenced by the envelope");
  }
  return bytes;
}

SoapRequest Describe(pugi::xml_node element, SoapVersion version) {
  SoapRequest request;
  request.version = version;
  request.elementName = std::string(LocalNameOf(element.name()));
  request.elementNamespace = NamespaceOf(element);
  request.message = tanden::StandaloneElementText(element);
  return request;
}

}  // namespace

SoapRequest ParseSoapRequest(std::string_view contentTypeText, std::string_view body) {
  const ContentType contentType = ParseContentType(contentTypeText);
  pugi::xml_document document;
  SoapVersion version = SoapVersion::Soap12;

  if (contentType.mediaType == "multipart/related") {
    const MultipartRelated multipart = ParseMultipartRelated(contentType, body);
    // The root part's own Content-Type decides its charset; the multipart Content-Type is not
    // consulted for it.
    const std::string charset = ParseContentType(multipart.root.Header("content-type")).Parameter("charset");
    if (!IEquals(charset, "utf-8")) throw RequestError("the root part's charset is \"" + charset + "\", not UTF-8");
    ParseXml(document, multipart.root.body);
    const pugi::xml_node element = BodyElement(document, version, true);
    const std::size_t bytes = ResolveIncludes(element, multipart.attachments);
    SoapRequest request = Describe(element, version);
    request.attachmentForm = true;
    request.attachmentBytes = bytes;
    return request;
  }

  if (contentType.mediaType != "application/soap+xml") {
    throw RequestError("the Content-Type \"" + std::string(contentTypeText) +
                       "\" is neither application/soap+xml nor multipart/related");
  }
  if (!IEquals(contentType.Parameter("charset"), "utf-8")) {
    throw RequestError("the Content-Type's charset is \"" + contentType.Parameter("charset") + "\", not utf-8");
  }
  ParseXml(document, body);
  SoapRequest request = Describe(BodyElement(document, version, false), version);
  // Without an action parameter, `action` stays unset rather than becoming an empty string.
  if (contentType.Has("action")) request.action = contentType.Parameter("action");
  return request;
}

}  // namespace vardbro::fksim
