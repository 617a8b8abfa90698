#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

// Namespaces over pugixml, which keeps names as written ("tan:content").
namespace vardbro::fksim {

std::string_view PrefixOf(std::string_view qualifiedName);
std::string_view LocalNameOf(std::string_view qualifiedName);

// The namespace a prefix ("" for the default namespace) stands for at
// `node`, from the nearest declaration; empty when it is not declared.
std::string NamespaceOfPrefix(pugi::xml_node node, std::string_view prefix);
// The namespace of the element's own name.
std::string NamespaceOf(pugi::xml_node element);

}  // namespace vardbro::fksim
