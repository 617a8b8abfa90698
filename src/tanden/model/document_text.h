#pragma once

#include <pugixml.hpp>
#include <string>

namespace vardbro::tanden {

// The document as UTF-8 text, saved with pugixml's format flags and indent.
std::string DocumentText(const pugi::xml_document& document, unsigned format, const char* indent = "");

}  // namespace vardbro::tanden
