#include "fksim/xml_names.h"

#include <sstream>

namespace vardbro::fksim {

std::string_view PrefixOf(std::string_view qualifiedName) {
  const std::size_t colon = qualifiedName.find(':');
  return colon == std::string_view::npos ? std::string_view() : qualifiedName.substr(0, colon);
}

std::string_view LocalNameOf(std::string_view qualifiedName) {
  const std::size_t colon = qualifiedName.find(':');
  return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::string NamespaceOfPrefix(pugi::xml_node node, std::string_view prefix) {
  const std::string declaration = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
  for (; node; node = node.parent()) {
    if (const pugi::xml_attribute attribute = node.attribute(declaration.c_str())) return attribute.value();
  }
  return {};
}

std::string NamespaceOf(pugi::xml_node element) { return NamespaceOfPrefix(element, PrefixOf(element.name())); }

std::string StandaloneText(pugi::xml_node element) {
  pugi::xml_document document;
  pugi::xml_node copy = document.append_copy(element);
  for (pugi::xml_node ancestor = element.parent(); ancestor; ancestor = ancestor.parent()) {
    for (const pugi::xml_attribute attribute : ancestor.attributes()) {
      const std::string_view name = attribute.name();
      const bool declaration = name == "xmlns" || name.starts_with("xmlns:");
      if (declaration && !copy.attribute(attribute.name())) copy.append_attribute(attribute.name()) = attribute.value();
    }
  }
  std::ostringstream text;
  document.save(text, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return text.str();
}

}  // namespace vardbro::fksim
