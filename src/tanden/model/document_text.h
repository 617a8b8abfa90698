#pragma once

#include <pugixml.hpp>
#include <string>

namespace vardbro::tanden {

// The document as UTF-8 text, saved with pugixml's format flags and indent.
std::string DocumentText(const pugi::xml_document& document, unsigned format, const char* indent = "");

// The element as a document of its own, unformatted and without declaration,
// with the namespace prefixes it inherits from its ancestors declared on it,
// so that the text reads the same wherever it is kept.
std::string StandaloneElementText(pugi::xml_node element);

}  // namespace vardbro::tanden
