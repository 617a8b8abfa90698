/*
 * Fills any described message type with sample values by walking its field list at compile time
 * and recursing into nested described types. One counter runs through the whole fill, so each
 * value derives from a different number. Extent decides whether optional and repeated fields are
 * populated.
 */
#pragma once

#include <string>
#include <tuple>

#include "tanden/model/enumerations.h"
#include "tanden/model/field.h"
#include "tanden/model/values.h"

// Test support: messages of any type filled from their own description.
namespace vardbro::tanden::testing {

// Fills a message from its description. Every value differs from the others,
// so that a value read into the wrong field shows.
class SampleFiller {
 public:
  enum class Extent { RequiredOnly, Everything };
  explicit SampleFiller(Extent extent) : extent_(extent) {}

  template <Described T>
  void Fill(T& object) {
    std::apply([&](const auto&... field) { (FillField(object, field), ...); }, kFieldsOf<T>);
  }

 private:
  template <class T, class Owner, class Member>
  void FillField(T& object, const Field<Owner, Member>& field) {
    Member& member = object.*field.member;
    // The shape comes from the member's C++ type, while field.occurs tells whether a repeated
    // field needs at least one entry.
    constexpr Occurs kShape = detail::Slot<Member>::kOccurs;
    if constexpr (kShape == Occurs::Optional) {
      if (extent_ == Extent::Everything) FillValue(member.emplace());
    } else if constexpr (kShape == Occurs::ZeroOrMore) {
      // Everything gives three entries; RequiredOnly gives one for OneOrMore and none for
      // ZeroOrMore.
      const int count = extent_ == Extent::Everything ? 3 : field.occurs == Occurs::OneOrMore ? 1 : 0;
      for (int i = 0; i < count; ++i) FillValue(member.emplace_back());
    } else {
      FillValue(member);
    }
  }

  // The text includes XML special characters, quotes and whitespace, so escaping and whitespace
  // handling are exercised.
  void FillValue(std::string& value) { value = "värde " + std::to_string(++counter_) + " <&>\"'\n\t "; }
  void FillValue(Decimal& value) { value = Decimal("-" + std::to_string(++counter_) + ".50"); }
  void FillValue(Date& value) {
    ++counter_;
    // Example: counter 1 gives 1991-02-02 and counter 12 gives 2002-01-13. The moduli keep the
    // month in 1–12 and the day in 1–28, which is valid in every month.
    value = Date{1990 + counter_, 1 + counter_ % 12, 1 + counter_ % 28};
  }
  void FillValue(bool& value) { value = ++counter_ % 2 == 0; }
  void FillValue(Bytes& value) {
    // Every byte value from 0 to 255 comes first, then the counter's digits to keep each value
    // distinct.
    for (int byte = 0; byte < 256; ++byte) value.data += static_cast<char>(byte);
    value.data += std::to_string(++counter_);
  }
  template <TandenEnumeration E>
  void FillValue(E& value) {
    // The counter modulo the letter count is cast to the enum, so enumerators must be numbered
    // from 0. With three letters, counter 5 gives enumerator 2.
    value = static_cast<E>(++counter_ % Enumeration<E>::kLetters.size());
  }
  template <Described T>
  void FillValue(T& value) {
    Fill(value);
  }

  Extent extent_;
  int counter_ = 0;
};

template <Described T>
T SampleMessage(SampleFiller::Extent extent = SampleFiller::Extent::Everything) {
  T message;
  SampleFiller(extent).Fill(message);
  return message;
}

}  // namespace vardbro::tanden::testing
