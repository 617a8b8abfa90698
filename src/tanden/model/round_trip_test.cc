/*
 * Checks, for every element class, that a message filled with sample values, written as XML,
 * passes the schema and reads back equal to what was written. RoundTripTest is a typed fixture
 * that runs once per class in AllElementClasses. Each test fills a message, writes it with the
 * shared namespace and validates the text against one lazily built schema. It then reads the text
 * back and hands both messages to FieldComparer, which walks the field descriptions recursively
 * and reports each mismatch with its element path.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tanden/model/elements.h"
#include "tanden/model/message_reader.h"
#include "tanden/model/message_writer.h"
#include "tanden/schema/schema_validator.h"
#include "tanden/schema/tanden_schema.h"
#include "tanden/testing/sample_filler.h"

// Every element class, filled from its own description, written, checked
// against the schema and read back: what comes back must be what went out,
// field by field.
namespace vardbro::tanden {
namespace {

const std::string kNamespace = "http://fk.example/SHS/xsd/tanden";

// Built on first use and kept for the whole run, so every typed test shares one validator; it is
// given the same namespace as the writer, so the written text and the schema agree.
const SchemaValidator& Schema() {
  static const SchemaValidator kValidator(TandenSchema(kNamespace));
  return kValidator;
}

// Compares two messages field by field through their description.
class FieldComparer {
 public:
  template <Described T>
  void Compare(const T& expected, const T& actual, const std::string& path) {
    std::apply([&](const auto&... field) { (CompareField(expected, actual, field, path), ...); }, kFieldsOf<T>);
  }

 private:
  template <class T, class Owner, class Member>
  void CompareField(const T& expected, const T& actual, const Field<Owner, Member>& field, const std::string& path) {
    const Member& want = expected.*field.member;
    const Member& got = actual.*field.member;
    const std::string where = path + "/" + std::string(field.form == Form::Text ? "(text)" : field.xmlName);
    constexpr Occurs kShape = detail::Slot<Member>::kOccurs;
    if constexpr (kShape == Occurs::Optional) {
      ASSERT_EQ(want.has_value(), got.has_value()) << where;
      if (want) CompareValue(*want, *got, where);
    } else if constexpr (kShape == Occurs::ZeroOrMore) {
      ASSERT_EQ(want.size(), got.size()) << where;
      for (std::size_t i = 0; i < want.size(); ++i)
        CompareValue(want[i], got[i], where + "[" + std::to_string(i) + "]");
    } else {
      CompareValue(want, got, where);
    }
  }

  template <class V>
  void CompareValue(const V& want, const V& got, const std::string& where) {
    if constexpr (Described<V>) {
      Compare(want, got, where);
    } else {
      EXPECT_TRUE(want == got) << where;
    }
  }
};

// Turns the project's TypeList into ::testing::Types, so TYPED_TEST_SUITE instantiates the fixture
// once per element class.
template <class List>
struct GTestTypes;
template <class... T>
struct GTestTypes<TypeList<T...>> {
  using Type = ::testing::Types<T...>;
};

template <class Message>
class RoundTripTest : public ::testing::Test {
 protected:
  void ExpectRoundTrip(testing::SampleFiller::Extent extent) {
    Message message;
    testing::SampleFiller(extent).Fill(message);
    const std::string written = WriteMessageText(message, kNamespace);
    // EXPECT rather than ASSERT, so a schema problem is reported together with the written text
    // while the read and the comparison still run.
    EXPECT_THAT(Schema().Problems(written), ::testing::IsEmpty()) << written;
    const Message read = ReadMessageText<Message>(written);
    FieldComparer().Compare(message, read, std::string(Message::kElementName));
  }
};
TYPED_TEST_SUITE(RoundTripTest, GTestTypes<AllElementClasses>::Type);

TYPED_TEST(RoundTripTest, EveryFieldSetComesBackAsItWent) {
  this->ExpectRoundTrip(testing::SampleFiller::Extent::Everything);
}

TYPED_TEST(RoundTripTest, RequiredFieldsAloneComeBackWithNothingElseSet) {
  this->ExpectRoundTrip(testing::SampleFiller::Extent::RequiredOnly);
}

}  // namespace
}  // namespace vardbro::tanden
