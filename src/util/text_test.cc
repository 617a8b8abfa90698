/*
 * Table-driven tests of the text helpers; each failing case is printed with its input.
 */
#include "util/text.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

TEST(TextTest, ParseIntegerAcceptsOnlyWholeDecimalNumbers) {
  struct Case {
    const char* text;
    std::optional<int32_t> expected;
  } cases[] = {
      {"8080", 8080},
      {" 42 ", 42},
      {"-3", -3},
      {"+7", 7},
      {"0", 0},
      {"", std::nullopt},
      {"80a0", std::nullopt},
      {"abc", std::nullopt},
      {"1.5", std::nullopt},
      {"99999999999", std::nullopt},
      {"- 3", std::nullopt},
  };
  // "- 3" fails because from_chars stops at the space, and "1.5" because the dot remains unread.
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextTest, TrimRemovesBlanksAndControlCharacters) {
  // \x01 is trimmed like the blanks, since every code up to 32 counts as blank.
  EXPECT_EQ(Trim(" \t\r\n x y \x01"), "x y");
  EXPECT_EQ(Trim("   "), "");
}

TEST(TextTest, CaseInsensitiveComparisonIsAsciiOnly) {
  EXPECT_TRUE(IEquals("Service", "SERVICE"));
  EXPECT_FALSE(IEquals("Service", "SERVICES"));
  EXPECT_TRUE(IContains("a/Service b", "SERVICE"));
  // Contains is the case-sensitive counterpart, so the same search fails.
  EXPECT_FALSE(Contains("a/Service b", "SERVICE"));
}

TEST(TextTest, ReplaceAllReplacesEveryOccurrence) {
  EXPECT_EQ(ReplaceAll("a/b/c", "/", "\\"), "a\\b\\c");
  // Matches do not overlap: after "aa" is replaced, the last "a" has no match left.
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
}

TEST(TextTest, TheTextBetweenTwoMarkers) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"<a><error-text>Fel</error-text></a>", "Fel"},
      {"<error-text>Ett</error-text><error-text>Två</error-text>", "Ett"},  // the first occurrence
      {"x<error-text>resten", "resten"},                                    // no end marker: the whole rest
      {"<error-details>Fel</error-details>", ""},                           // no start marker
      {"<error-text></error-text>", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextBetweenMarkers(c.text, "<error-text>", "</error-text>"), c.expected) << c.text;
  }
}

TEST(TextTest, CuttingToUtf16UnitsNeverSplitsACharacter) {
  struct Case {
    std::string text;
    size_t limit;
    std::string expected;
  } cases[] = {
      {"abc", 5, "abc"},
      {"abcdef", 3, "abc"},
      {"åäö", 2, "åä"},  // two bytes each, one unit each
      {"a\xF0\x9F\x98\x80"
       "b",
       2, "a"},  // the emoji needs two units: dropped whole
      {"a\xF0\x9F\x98\x80"
       "b",
       3, "a\xF0\x9F\x98\x80"},
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CutToUtf16Units(c.text, c.limit), c.expected) << c.text << " " << c.limit;
}

}  // namespace
}  // namespace vardbro
