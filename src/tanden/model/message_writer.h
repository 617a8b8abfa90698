#pragma once

#include <cstddef>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <tuple>

#include "tanden/model/document_text.h"
#include "tanden/model/field.h"
#include "tanden/model/message_error.h"
#include "tanden/model/value_text.h"

// Writing a message: its element in the types namespace (declared as the
// default namespace on it), the attributes and child elements of its fields in
// description order, optional fields only when set, repeating fields once per
// item. A value XML cannot carry, an invalid date or decimal, or an empty list
// that needs at least one item is a TandenMessageError naming the field.
namespace vardbro::tanden {

// Appends the message's element to `parent` (for the transport: the SOAP
// Body) and returns it.
template <ElementClass Message>
pugi::xml_node WriteMessageElement(pugi::xml_node parent, const Message& message, const std::string& typesNamespace);

// The message's element as a document of its own, UTF-8, no XML declaration.
template <ElementClass Message>
std::string WriteMessageText(const Message& message, const std::string& typesNamespace);

namespace detail {

[[noreturn]] void ThrowUnwritable(const MessagePath& path, Form form, std::string_view name, std::string_view why);

template <Described T>
void WriteContent(pugi::xml_node node, const T& object, const MessagePath& path);

template <class V>
void WriteValue(pugi::xml_node node, Form form, std::string_view name, const V& value, const MessagePath& path,
                std::size_t index) {
  if constexpr (Described<V>) {
    WriteContent(node.append_child(name.data()), value, MessagePath{&path, name, index});
  } else {
    try {
      const auto& text = ValueCodec<V>::ToText(value);
      switch (form) {
        case Form::Attribute:
          node.append_attribute(name.data()).set_value(text.c_str());
          break;
        case Form::Element:
          node.append_child(name.data()).text().set(text.c_str());
          break;
        case Form::Text:
          node.text().set(text.c_str());
          break;
      }
    } catch (const UnwritableValue& error) {
      ThrowUnwritable(path, form, name, error.what());
    }
  }
}

template <class T, class Owner, class Member>
void WriteField(pugi::xml_node node, const T& object, const Field<Owner, Member>& field, const MessagePath& path) {
  const Member& member = object.*field.member;
  constexpr Occurs kShape = Slot<Member>::kOccurs;
  if constexpr (kShape == Occurs::Optional) {
    if (member) WriteValue(node, field.form, field.xmlName, *member, path, 0);
  } else if constexpr (kShape == Occurs::ZeroOrMore) {
    if (member.empty() && field.occurs == Occurs::OneOrMore) {
      ThrowUnwritable(path, field.form, field.xmlName, "at least one is required");
    }
    for (std::size_t i = 0; i < member.size(); ++i) WriteValue(node, field.form, field.xmlName, member[i], path, i + 1);
  } else {
    WriteValue(node, field.form, field.xmlName, member, path, 0);
  }
}

template <Described T>
void WriteContent(pugi::xml_node node, const T& object, const MessagePath& path) {
  std::apply([&](const auto&... field) { (WriteField(node, object, field, path), ...); }, kFieldsOf<T>);
}

}  // namespace detail

template <ElementClass Message>
pugi::xml_node WriteMessageElement(pugi::xml_node parent, const Message& message, const std::string& typesNamespace) {
  pugi::xml_node element = parent.append_child(Message::kElementName.data());
  element.append_attribute("xmlns").set_value(typesNamespace.c_str());
  detail::WriteContent(element, message, detail::MessagePath{nullptr, Message::kElementName});
  return element;
}

template <ElementClass Message>
std::string WriteMessageText(const Message& message, const std::string& typesNamespace) {
  pugi::xml_document document;
  WriteMessageElement(document, message, typesNamespace);
  return DocumentText(document, pugi::format_raw | pugi::format_no_declaration);
}

}  // namespace vardbro::tanden
