#include "operations/request/tooth_codes.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

TEST(ToothCodesTest, ACodeIsTwoCharactersAndAPrimaryToothBecomesThePermanentOneInItsPlace) {
  struct Case {
    const char* code;
    const char* expected;
  } cases[] = {
      {"53", "13"},       {"55", "15"},
      {"85", "45"},       {"51", "11"},
      {"50", "50"},       {"16", "16"},
      {"5", "NA"},        {"", "NA"},
      {"123", "NA"},      {"\xC3\x96K", "\xC3\x96K"},  // "ÖK": two characters, three bytes
      {"UK", "UK"},       {"NA", "NA"},
      {"\xC3\x96", "NA"},  // "Ö" alone is one character
  };
  for (const Case& c : cases) EXPECT_EQ(NormaliseToothCode(c.code), c.expected) << '"' << c.code << '"';
}

TEST(ToothCodesTest, TheJawOfAJawTreatment) {
  EXPECT_EQ(JawCode(FieldValue::Integer(1)), "\xC3\x96K");
  EXPECT_EQ(JawCode(FieldValue::Integer(2)), "UK");
  EXPECT_EQ(JawCode(FieldValue::Integer(0)), std::nullopt);
  EXPECT_EQ(JawCode(FieldValue::Integer(-1)), std::nullopt);
  EXPECT_EQ(JawCode(FieldValue()), std::nullopt);
  EXPECT_EQ(JawCode(FieldValue::Text(" 1 ")), "\xC3\x96K");
  EXPECT_EQ(JawCode(FieldValue::Text("")), std::nullopt);
  // Registrations that name the jaw instead of numbering it.
  EXPECT_EQ(JawCode(FieldValue::Text("uk")), "UK");
  EXPECT_EQ(JawCode(FieldValue::Text("\xC3\xB6k")), "\xC3\x96K");
  EXPECT_EQ(JawCode(FieldValue::Text("OK")), "\xC3\x96K");
  EXPECT_THROW(JawCode(FieldValue::Text("XK")), std::invalid_argument);
}

TEST(ToothCodesTest, UpperCaseCoversTheSwedishLetters) {
  EXPECT_EQ(ToUpperLatin("\xC3\xA5\xC3\xA4\xC3\xB6 abc \xC3\xB7"), "\xC3\x85\xC3\x84\xC3\x96 ABC \xC3\xB7");
}

TEST(ToothCodesTest, TheToothNameWinsThenTheJawThenTheTreatmentsOwnTooth) {
  const auto jaw = [](int64_t number) { return std::optional<FieldValue>(FieldValue::Integer(number)); };
  const std::optional<FieldValue> nullJaw = FieldValue();
  struct Case {
    ToothPlace place;
    const char* tooth;
    const char* position;
  } cases[] = {
      // A registered tooth: its name and position, whatever the jaw says.
      {{"53", "53", "16", "16", jaw(1)}, "13", "13"},
      {{"ok", "0", "", "", nullJaw}, "OK", "NA"},
      {{" 53 ", "", "", "", std::nullopt}, "13", "NA"},
      // A jaw treatment without a tooth.
      {{"", "", "", "", jaw(1)}, "\xC3\x96K", "\xC3\x96K"},
      {{"", "", "16", "16", jaw(2)}, "UK", "UK"},
      {{"  ", "", "16", "16", FieldValue::Text("\xC3\xB6k")}, "\xC3\x96K", "\xC3\x96K"},
      // No jaw: the treatment's own tooth, "NA" when it has none.
      {{"", "", "53", "5", jaw(0)}, "13", "NA"},
      {{"", "", "", "", nullJaw}, "NA", "NA"},
      // A query without the tooth name or the jaw.
      {{"", "", "26", "26", std::nullopt}, "26", "26"},
      {{"", "", "x5", "ab", std::nullopt}, "X5", "AB"},
  };
  for (const Case& c : cases) {
    const std::string label = c.place.toothName + "/" + c.place.treatmentTooth;
    EXPECT_EQ(ToothCode(c.place), c.tooth) << label;
    EXPECT_EQ(PositionCode(c.place), c.position) << label;
  }
  EXPECT_THROW(ToothCode({"", "", "", "", FieldValue::Text("XK")}), std::invalid_argument);
}

}  // namespace
}  // namespace vardbro
