/*
 * Turns pugixml documents and elements into UTF-8 strings. A pugi::xml_writer appends whatever
 * save hands it to a std::string. StandaloneElementText copies an element into a fresh document
 * and declares its inherited namespaces on the copy before saving it.
 */
#include "tanden/model/document_text.h"

#include <string_view>

namespace vardbro::tanden {
namespace {

class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& text) : text_(text) {}
  // save may call write several times; each chunk is appended in order.
  void write(const void* data, std::size_t size) override { text_.append(static_cast<const char*>(data), size); }

 private:
  std::string& text_;
};

}  // namespace

std::string DocumentText(const pugi::xml_document& document, unsigned format, const char* indent) {
  std::string text;
  StringWriter writer(text);
  document.save(writer, indent, format, pugi::encoding_utf8);
  return text;
}

std::string StandaloneElementText(pugi::xml_node element) {
  pugi::xml_document document;
  pugi::xml_node copy = document.append_copy(element);
  // Walks from the nearest ancestor outward and skips a name already on the copy. So the element's
  // own declarations, then the innermost ancestor's, win: xmlns:a on the parent beats xmlns:a on
  // the root.
  for (pugi::xml_node ancestor = element.parent(); ancestor; ancestor = ancestor.parent()) {
    for (const pugi::xml_attribute attribute : ancestor.attributes()) {
      const std::string_view name = attribute.name();
      const bool declaresNamespace = name == "xmlns" || name.starts_with("xmlns:");
      if (declaresNamespace && !copy.attribute(attribute.name())) {
        copy.append_attribute(attribute.name()).set_value(attribute.value());
      }
    }
  }
  return DocumentText(document, pugi::format_raw | pugi::format_no_declaration);
}

}  // namespace vardbro::tanden
