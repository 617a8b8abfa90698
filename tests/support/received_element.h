#pragma once

#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/agency_simulator.h"

namespace vardbro::testing {

// A request element as FK received it (the simulator's report of it), read
// for its attributes and the texts of its children.
struct ReceivedElement {
  explicit ReceivedElement(const SimulatorRequest& request) : operation(request.operation) {
    if (!document.load_string(request.message.c_str())) throw std::runtime_error("no XML: " + request.message);
    root = document.document_element();
  }
  // The text of the first child of that name, with or without a namespace
  // prefix (the attachment form's element comes prefixed).
  std::string Text(std::string_view name) const {
    for (pugi::xml_node child : root.children()) {
      const std::string_view qualified = child.name();
      const size_t colon = qualified.find(':');
      if ((colon == std::string_view::npos ? qualified : qualified.substr(colon + 1)) == name) {
        return child.text().as_string();
      }
    }
    return "";
  }
  std::string Attribute(const char* name) const { return root.attribute(name).as_string(); }
  // Each treatment element as "item-id tooth/position treatment price".
  std::vector<std::string> Treatments() const {
    std::vector<std::string> treatments;
    for (pugi::xml_node t : root.children("treatment")) {
      treatments.push_back(std::string(t.attribute("item-id").as_string()) + " " + t.child("tooth").text().as_string() +
                           "/" + t.child("position").text().as_string() + " " +
                           t.child("treatment").text().as_string() + " " + t.child("price").text().as_string());
    }
    return treatments;
  }

  std::string operation;
  pugi::xml_document document;
  pugi::xml_node root;
};

}  // namespace vardbro::testing
