#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

// How a message type describes itself. Every complex type lists its fields in
// XML order in a static Fields() (its base's fields first) and names its
// schema type in kTypeName; the writer, the reader and the schema all walk
// that one list, so they cannot disagree. A member's C++ type gives its
// occurrence: T is required, std::optional<T> optional (only a set value is
// written), std::vector<T> repeats without a wrapper element.
namespace vardbro::tanden {

enum class Form { Attribute, Element, Text };
enum class Occurs { Required, Optional, ZeroOrMore, OneOrMore };

namespace detail {
template <class Member>
struct Slot {
  using Value = Member;
  static constexpr Occurs kOccurs = Occurs::Required;
};
template <class T>
struct Slot<std::optional<T>> {
  using Value = T;
  static constexpr Occurs kOccurs = Occurs::Optional;
};
template <class T>
struct Slot<std::vector<T>> {
  using Value = T;
  static constexpr Occurs kOccurs = Occurs::ZeroOrMore;
};
}  // namespace detail

template <class Owner, class Member>
struct Field {
  using Value = typename detail::Slot<Member>::Value;

  // Points into a string literal, so data() is a terminated C string.
  std::string_view xmlName;
  Form form;
  Occurs occurs;
  Member Owner::*member;

  constexpr bool Repeats() const { return occurs == Occurs::ZeroOrMore || occurs == Occurs::OneOrMore; }
  constexpr bool Required() const { return occurs == Occurs::Required || occurs == Occurs::OneOrMore; }
};

template <std::size_t N, class Owner, class Member>
constexpr Field<Owner, Member> Attribute(const char (&xmlName)[N], Member Owner::*member) {
  static_assert(detail::Slot<Member>::kOccurs != Occurs::ZeroOrMore, "an attribute does not repeat");
  return {std::string_view(xmlName, N - 1), Form::Attribute, detail::Slot<Member>::kOccurs, member};
}

template <std::size_t N, class Owner, class Member>
constexpr Field<Owner, Member> Element(const char (&xmlName)[N], Member Owner::*member) {
  return {std::string_view(xmlName, N - 1), Form::Element, detail::Slot<Member>::kOccurs, member};
}

// A repeating element that must occur at least once.
template <std::size_t N, class Owner, class T>
constexpr Field<Owner, std::vector<T>> OneOrMore(const char (&xmlName)[N], std::vector<T> Owner::*member) {
  return {std::string_view(xmlName, N - 1), Form::Element, Occurs::OneOrMore, member};
}

// The character content of the type's own element.
template <class Owner, class Member>
constexpr Field<Owner, Member> Text(Member Owner::*member) {
  static_assert(detail::Slot<Member>::kOccurs == Occurs::Required, "the content is always there");
  return {std::string_view(), Form::Text, Occurs::Required, member};
}

// A complex type of the model.
template <class T>
concept Described = requires {
  { T::kTypeName } -> std::convertible_to<std::string_view>;
  T::Fields();
};

// A class that is the element of a SOAP body ("FK.TV.SubmitClaimRequest.v3").
template <class T>
concept ElementClass = Described<T> && requires {
  { T::kElementName } -> std::convertible_to<std::string_view>;
};

template <Described T>
inline constexpr auto kFieldsOf = T::Fields();

template <Described T>
inline constexpr std::size_t kFieldCountOf = std::tuple_size_v<decltype(T::Fields())>;

}  // namespace vardbro::tanden
