/*
 * Splits qualified names at their first colon and resolves a prefix from the nearest xmlns
 * declaration on the node or its ancestors.
 */
#include "fksim/xml_names.h"

namespace vardbro::fksim {

std::string_view PrefixOf(std::string_view qualifiedName) {
  const std::size_t colon = qualifiedName.find(':');
  return colon == std::string_view::npos ? std::string_view() : qualifiedName.substr(0, colon);
}

std::string_view LocalNameOf(std::string_view qualifiedName) {
  const std::size_t colon = qualifiedName.find(':');
  // "tan:content" gives the prefix "tan" and the local name "content"; "Body" gives an empty
  // prefix and itself as the local name.
  return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::string NamespaceOfPrefix(pugi::xml_node node, std::string_view prefix) {
  // The default namespace is looked up as a plain xmlns attribute.
  const std::string declaration = prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix);
  for (; node; node = node.parent()) {
    if (const pugi::xml_attribute attribute = node.attribute(declaration.c_str())) return attribute.value();
  }
  return {};
}

std::string NamespaceOf(pugi::xml_node element) { return NamespaceOfPrefix(element, PrefixOf(element.name())); }

}  // namespace vardbro::fksim
