/*
 * Holds the non-template helpers of message reading: matching names without their prefix,
 * gathering an element's character content, finding and parsing the message's element, and turning
 * a problem into either a thrown error or a recorded gap.
 */
#include "tanden/model/message_reader.h"

#include <cstring>

namespace vardbro::tanden::detail {
namespace {

// Wording only; Text fields get their own wording in InvalidValue.
std::string_view KindOf(Form form) { return form == Form::Attribute ? "attribute" : "element"; }

}  // namespace

// Splits at the last colon, so "ns2:status" gives "status", and a name without a colon comes back
// whole; the view points into the passed string.
std::string_view LocalName(const char* qualifiedName) {
  const char* colon = std::strrchr(qualifiedName, ':');
  return colon == nullptr ? qualifiedName : colon + 1;
}

// Matches "xmlns" and "xmlns:prefix" only, not a longer name such as "xmlnsx", by checking the
// sixth character.
bool IsNamespaceDeclaration(const char* attributeName) {
  return std::strncmp(attributeName, "xmlns", 5) == 0 && (attributeName[5] == '\0' || attributeName[5] == ':');
}

std::string_view ContentOf(pugi::xml_node element, std::string& scratch) {
  const auto isText = [](pugi::xml_node node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
  };
  const pugi::xml_node first = element.first_child();
  // A lone text child is returned without copying. Otherwise text and CDATA children are joined
  // into scratch, and the text inside child elements is left out. The result holds only while
  // scratch and the document live.
  if (first && !first.next_sibling() && isText(first)) return first.value();
  scratch.clear();
  for (pugi::xml_node child = first; child; child = child.next_sibling()) {
    if (isText(child)) scratch += child.value();
  }
  return scratch;
}

pugi::xml_node FindMessageElement(pugi::xml_node parent, std::string_view elementName) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && LocalName(child.name()) == elementName) return child;
  }
  // At the document node the parent has no name, so the message says "the document" instead.
  std::string where = parent.type() == pugi::node_document ? "the document" : parent.name();
  throw TandenMessageError("missing element \"" + std::string(elementName) + "\" in " + where);
}

void ParseDocument(pugi::xml_document& document, std::string_view xml) {
  const pugi::xml_parse_result result =
      document.load_buffer(xml.data(), xml.size(), kMessageParseOptions, pugi::encoding_utf8);
  if (!result) {
    throw TandenMessageError(std::string("not well-formed XML: ") + result.description() + " at offset " +
                             std::to_string(result.offset));
  }
}

void Reading::InvalidValue(const MessagePath& path, Form form, std::string_view name, std::string_view what,
                           std::string_view text) const {
  // Enough of the text to recognise it; base64 content can be megabytes.
  constexpr std::size_t kShown = 60;
  std::string message = "invalid " + std::string(what) + " \"" + std::string(text.substr(0, kShown)) +
                        (text.size() > kShown ? "…\"" : "\"");
  if (form == Form::Text) {
    message += " as content";
  } else {
    message += " of " + std::string(KindOf(form)) + " \"" + std::string(name) + "\"";
  }
  Report(path, std::move(message));
}

void Reading::Missing(const MessagePath& path, Form form, std::string_view name) const {
  Report(path, "missing required " + std::string(KindOf(form)) + " \"" + std::string(name) + "\"");
}

// Strict reading stops at the first problem, since ThrowMessageError does not return; with gaps
// the problem is recorded and reading goes on.
void Reading::Report(const MessagePath& path, std::string what) const {
  if (gaps == nullptr) ThrowMessageError(path, what);
  gaps->push_back(ReadingGap{DescribePath(path), std::move(what)});
}

}  // namespace vardbro::tanden::detail
