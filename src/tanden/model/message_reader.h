#pragma once

#include <array>
#include <cstddef>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "tanden/model/field.h"
#include "tanden/model/message_error.h"
#include "tanden/model/value_text.h"

// Reading a message: every field whose attribute or element is present is
// filled; an absent optional field stays unset and an absent list empty.
// Elements and attributes the model does not know (new GetMessage slots
// among them) are skipped, and names are matched without their namespace
// prefix. A missing required element or attribute, or a value that is not of
// its type, is a TandenMessageError naming it and where it stands.
namespace vardbro::tanden {

// How documents with messages are best parsed: like pugixml's default, but a
// text of blanks alone is kept as the value it is.
inline constexpr unsigned kMessageParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

// Reads the message's element among the children of `parent` (for the
// transport: the SOAP Body).
template <ElementClass Message>
Message ReadMessageElement(pugi::xml_node parent);

// Reads a document whose root is the message's element.
template <ElementClass Message>
Message ReadMessageText(std::string_view xml);

namespace detail {

std::string_view LocalName(const char* qualifiedName);
bool IsNamespaceDeclaration(const char* attributeName);
// The character content of an element: its text and CDATA children joined.
std::string_view ContentOf(pugi::xml_node element, std::string& scratch);
pugi::xml_node FindMessageElement(pugi::xml_node parent, std::string_view elementName);
void ParseDocument(pugi::xml_document& document, std::string_view xml);
[[noreturn]] void ThrowInvalidValue(
    const MessagePath& path, Form form, std::string_view name, std::string_view what, std::string_view text);
[[noreturn]] void ThrowMissing(const MessagePath& path, Form form, std::string_view name);

template <Described T>
void ReadContent(pugi::xml_node node, T& object, const MessagePath& path);

template <class V>
void ReadSimple(V& into, std::string_view text, Form form, std::string_view name, const MessagePath& path) {
  std::optional<V> value = ValueCodec<V>::FromText(text);
  if (!value) ThrowInvalidValue(path, form, name, ValueCodec<V>::kWhat, text);
  into = std::move(*value);
}

// The value a present element or attribute goes into (a new list item, a now
// set optional), with the 1-based position of a list item.
template <class Member>
auto& Receive(Member& member, std::size_t& index) {
  constexpr Occurs kShape = Slot<Member>::kOccurs;
  if constexpr (kShape == Occurs::Optional) {
    return member.emplace();
  } else if constexpr (kShape == Occurs::ZeroOrMore) {
    index = member.size() + 1;
    return member.emplace_back();
  } else {
    return member;
  }
}

template <std::size_t I, class T, std::size_t N>
bool TryReadAttribute(T& object,
                      std::array<bool, N>& seen,
                      std::string_view name,
                      pugi::xml_attribute attribute,
                      const MessagePath& path) {
  constexpr const auto& field = std::get<I>(kFieldsOf<T>);
  if constexpr (field.form != Form::Attribute) {
    return false;
  } else {
    if (field.xml_name != name || seen[I]) return false;
    std::size_t index = 0;
    ReadSimple(Receive(object.*field.member, index), attribute.value(), Form::Attribute, field.xml_name, path);
    seen[I] = true;
    return true;
  }
}

template <std::size_t I, class T, std::size_t N>
bool TryReadElement(
    T& object, std::array<bool, N>& seen, std::string_view name, pugi::xml_node element, const MessagePath& path) {
  constexpr const auto& field = std::get<I>(kFieldsOf<T>);
  if constexpr (field.form != Form::Element) {
    return false;
  } else {
    if (field.xml_name != name || (seen[I] && !field.repeats())) return false;
    std::size_t index = 0;
    auto& value = Receive(object.*field.member, index);
    using Value = std::remove_cvref_t<decltype(value)>;
    if constexpr (Described<Value>) {
      ReadContent(element, value, MessagePath{&path, field.xml_name, index});
    } else {
      std::string scratch;
      ReadSimple(value, ContentOf(element, scratch), Form::Element, field.xml_name, path);
    }
    seen[I] = true;
    return true;
  }
}

template <std::size_t I, class T, std::size_t N>
void ReadText(T& object, std::array<bool, N>& seen, pugi::xml_node node, const MessagePath& path) {
  constexpr const auto& field = std::get<I>(kFieldsOf<T>);
  if constexpr (field.form == Form::Text) {
    std::string scratch;
    ReadSimple(object.*field.member, ContentOf(node, scratch), Form::Text, field.xml_name, path);
    seen[I] = true;
  }
}

template <std::size_t I, class T, std::size_t N>
void CheckPresent(const std::array<bool, N>& seen, const MessagePath& path) {
  constexpr const auto& field = std::get<I>(kFieldsOf<T>);
  if (field.required() && !seen[I]) ThrowMissing(path, field.form, field.xml_name);
}

template <Described T>
void ReadContent(pugi::xml_node node, T& object, const MessagePath& path) {
  std::array<bool, kFieldCountOf<T>> seen{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    for (pugi::xml_attribute attribute : node.attributes()) {
      if (IsNamespaceDeclaration(attribute.name())) continue;
      const std::string_view name = LocalName(attribute.name());
      static_cast<void>((TryReadAttribute<I>(object, seen, name, attribute, path) || ...));
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = LocalName(child.name());
      static_cast<void>((TryReadElement<I>(object, seen, name, child, path) || ...));
    }
    (ReadText<I>(object, seen, node, path), ...);
    (CheckPresent<I, T>(seen, path), ...);
  }
  (std::make_index_sequence<kFieldCountOf<T>>());
}

}  // namespace detail

template <ElementClass Message>
Message ReadMessageElement(pugi::xml_node parent) {
  Message message;
  detail::ReadContent(detail::FindMessageElement(parent, Message::kElementName),
                      message,
                      detail::MessagePath{nullptr, Message::kElementName});
  return message;
}

template <ElementClass Message>
Message ReadMessageText(std::string_view xml) {
  pugi::xml_document document;
  detail::ParseDocument(document, xml);
  return ReadMessageElement<Message>(document);
}

}  // namespace vardbro::tanden
