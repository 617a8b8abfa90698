#pragma once

#include <array>
#include <cstddef>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "tanden/model/field.h"
#include "tanden/model/message_error.h"
#include "tanden/model/value_text.h"

// Reading a message: every field whose attribute or element is present is
// filled; an absent optional field stays unset and an absent list empty.
// Elements and attributes the model does not know (new GetMessage slots
// among them) are skipped, and names are matched without their namespace
// prefix. Read strictly, a missing required element or attribute, or a value
// that is not of its type, is a TandenMessageError naming it and where it
// stands. An answer of FK's is read as far as it goes instead: FK sends each
// queued answer once, so one missing element must not cost the rest of it.
namespace vardbro::tanden {

// What reading an answer as far as it went left out: a required element or
// attribute that is missing, or a value that is not of its type. The field
// then holds no value FK gave: an optional one stays unset, an enumeration
// holds kNotGiven, any other value its empty default (an empty decimal text).
struct ReadingGap {
  std::string where;  // "FK.TV.GetMessageResponse/SubmitClaimResponse.v4/item-result[2]"
  std::string what;   // "missing required element \"status\""

  friend bool operator==(const ReadingGap&, const ReadingGap&) = default;
};
using ReadingGaps = std::vector<ReadingGap>;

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

// Reads an answer of FK's as far as it goes, adding to `gaps` what it left
// out. Only a document that is not well-formed XML, or whose root is not the
// message's element, is a TandenMessageError.
template <ElementClass Message>
Message ReadAnswerText(std::string_view xml, ReadingGaps& gaps);

namespace detail {

std::string_view LocalName(const char* qualifiedName);
bool IsNamespaceDeclaration(const char* attributeName);
// The character content of an element: its text and CDATA children joined.
std::string_view ContentOf(pugi::xml_node element, std::string& scratch);
pugi::xml_node FindMessageElement(pugi::xml_node parent, std::string_view elementName);
void ParseDocument(pugi::xml_document& document, std::string_view xml);

// Where a reading puts what it finds wrong: thrown when strict (no gaps),
// added to the gaps otherwise.
struct Reading {
  ReadingGaps* gaps = nullptr;

  void InvalidValue(const MessagePath& path, Form form, std::string_view name, std::string_view what,
                    std::string_view text) const;
  void Missing(const MessagePath& path, Form form, std::string_view name) const;

 private:
  void Report(const MessagePath& path, std::string what) const;
};

// The value a field holds when FK gave none that can be read.
template <class V>
V NotGiven() {
  if constexpr (TandenEnumeration<V>) {
    return kNotGiven<V>;
  } else {
    return V{};
  }
}

template <Described T>
void ReadContent(pugi::xml_node node, T& object, const MessagePath& path, const Reading& reading);

// False when the text is not of the value's type (and the reading goes on).
template <class V>
bool ReadSimple(V& into, std::string_view text, Form form, std::string_view name, const MessagePath& path,
                const Reading& reading) {
  std::optional<V> value = ValueCodec<V>::FromText(text);
  if (!value) {
    reading.InvalidValue(path, form, name, ValueCodec<V>::kWhat, text);
    into = NotGiven<V>();
    return false;
  }
  into = std::move(*value);
  return true;
}

// A value that could not be read leaves an optional field unset.
template <class Member>
void ForgetUnread(Member& member, bool read) {
  if constexpr (Slot<Member>::kOccurs == Occurs::Optional) {
    if (!read) member.reset();
  }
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
bool TryReadAttribute(T& object, std::array<bool, N>& seen, std::string_view name, pugi::xml_attribute attribute,
                      const MessagePath& path, const Reading& reading) {
  constexpr const auto& kField = std::get<I>(kFieldsOf<T>);
  if constexpr (kField.form != Form::Attribute) {
    return false;
  } else {
    if (kField.xmlName != name || seen[I]) return false;
    std::size_t index = 0;
    auto& member = object.*kField.member;
    ForgetUnread(member,
                 ReadSimple(Receive(member, index), attribute.value(), Form::Attribute, kField.xmlName, path, reading));
    seen[I] = true;
    return true;
  }
}

template <std::size_t I, class T, std::size_t N>
bool TryReadElement(T& object, std::array<bool, N>& seen, std::string_view name, pugi::xml_node element,
                    const MessagePath& path, const Reading& reading) {
  constexpr const auto& kField = std::get<I>(kFieldsOf<T>);
  if constexpr (kField.form != Form::Element) {
    return false;
  } else {
    if (kField.xmlName != name || (seen[I] && !kField.Repeats())) return false;
    std::size_t index = 0;
    auto& member = object.*kField.member;
    auto& value = Receive(member, index);
    using Value = std::remove_cvref_t<decltype(value)>;
    if constexpr (Described<Value>) {
      ReadContent(element, value, MessagePath{&path, kField.xmlName, index}, reading);
    } else {
      std::string scratch;
      ForgetUnread(member,
                   ReadSimple(value, ContentOf(element, scratch), Form::Element, kField.xmlName, path, reading));
    }
    seen[I] = true;
    return true;
  }
}

template <std::size_t I, class T, std::size_t N>
void ReadText(T& object, std::array<bool, N>& seen, pugi::xml_node node, const MessagePath& path,
              const Reading& reading) {
  constexpr const auto& kField = std::get<I>(kFieldsOf<T>);
  if constexpr (kField.form == Form::Text) {
    std::string scratch;
    ReadSimple(object.*kField.member, ContentOf(node, scratch), Form::Text, kField.xmlName, path, reading);
    seen[I] = true;
  }
}

template <std::size_t I, class T, std::size_t N>
void CheckPresent(T& object, const std::array<bool, N>& seen, const MessagePath& path, const Reading& reading) {
  constexpr const auto& kField = std::get<I>(kFieldsOf<T>);
  if (!kField.Required() || seen[I]) return;
  reading.Missing(path, kField.form, kField.xmlName);
  if constexpr (kField.occurs == Occurs::Required) {
    using Value = typename std::remove_cvref_t<decltype(kField)>::Value;
    object.*kField.member = NotGiven<Value>();
  }
}

template <Described T>
void ReadContent(pugi::xml_node node, T& object, const MessagePath& path, const Reading& reading) {
  std::array<bool, kFieldCountOf<T>> seen{};
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    for (pugi::xml_attribute attribute : node.attributes()) {
      if (IsNamespaceDeclaration(attribute.name())) continue;
      const std::string_view name = LocalName(attribute.name());
      static_cast<void>((TryReadAttribute<I>(object, seen, name, attribute, path, reading) || ...));
    }
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element) continue;
      const std::string_view name = LocalName(child.name());
      static_cast<void>((TryReadElement<I>(object, seen, name, child, path, reading) || ...));
    }
    (ReadText<I>(object, seen, node, path, reading), ...);
    (CheckPresent<I>(object, seen, path, reading), ...);
  }
  (std::make_index_sequence<kFieldCountOf<T>>());
}

template <ElementClass Message>
Message ReadMessageUnder(pugi::xml_node parent, const Reading& reading) {
  Message message;
  ReadContent(FindMessageElement(parent, Message::kElementName), message, MessagePath{nullptr, Message::kElementName},
              reading);
  return message;
}

template <ElementClass Message>
Message ReadMessageDocument(std::string_view xml, const Reading& reading) {
  pugi::xml_document document;
  ParseDocument(document, xml);
  return ReadMessageUnder<Message>(document, reading);
}

}  // namespace detail

template <ElementClass Message>
Message ReadMessageElement(pugi::xml_node parent) {
  return detail::ReadMessageUnder<Message>(parent, detail::Reading{});
}

template <ElementClass Message>
Message ReadMessageText(std::string_view xml) {
  return detail::ReadMessageDocument<Message>(xml, detail::Reading{});
}

template <ElementClass Message>
Message ReadAnswerText(std::string_view xml, ReadingGaps& gaps) {
  return detail::ReadMessageDocument<Message>(xml, detail::Reading{&gaps});
}

}  // namespace vardbro::tanden
