/*
 * Tests round trips between UTF-8 and the single-byte and UTF-16LE encodings, and how
 * unrepresentable characters and invalid input are replaced.
 */
#include "util/encoding.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

TEST(EncodingTest, SwedishLettersAndEuroRoundTripThroughWindows1252) {
  const std::string utf8 = "Försäkringskassan ÅÄÖ åäö € – “x”";
  const std::string cp1252 = Utf8ToCp1252(utf8);
  // Each non-ASCII character here takes exactly one byte in the Windows-1252 result.
  EXPECT_EQ(cp1252, "F\xF6rs\xE4kringskassan \xC5\xC4\xD6 \xE5\xE4\xF6 \x80 \x96 \x93x\x94");
  EXPECT_EQ(Cp1252ToUtf8(cp1252), utf8);
}

TEST(EncodingTest, CharactersOutsideWindows1252BecomeTheReplacement) {
  EXPECT_EQ(Utf8ToCp1252("a\xE2\x88\x9E"
                         "b"),
            "a?b");  // U+221E
  // An invalid byte gets the custom replacement, and decoding resumes at the next byte.
  EXPECT_EQ(Utf8ToCp1252("a\xFF"
                         "b",
                         '#'),
            "a#b");  // not UTF-8 at all
}

TEST(EncodingTest, Latin1HoldsOnlyTheFirst256CodePoints) {
  EXPECT_EQ(Utf8ToLatin1("Gr\xC3\xA5 \xE2\x82\xAC"), "Gr\xE5 ?");  // å fits, € does not
  // In Latin-1 the byte 0x80 is the code point U+0080, written as two UTF-8 bytes.
  EXPECT_EQ(Latin1ToUtf8("Gr\xE5 \x80"), "Gr\xC3\xA5 \xC2\x80");
}

TEST(EncodingTest, ExternalTextIsUtf8OnlyWhenValid) {
  struct Case {
    std::string bytes;
    std::string expected;
  } cases[] = {
      {"plain", "plain"},
      {"K\xC3\xB6r", "K\xC3\xB6r"},                      // valid UTF-8 stays
      {"K\xF6r", "K\xC3\xB6r"},                          // Windows-1252 ö
      {"\xC0\xAF", "\xC3\x80\xC2\xAF"},                  // overlong form is not UTF-8
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // encoded surrogate is not UTF-8
  };
  // Once any sequence is invalid, every byte is read as Windows-1252, including bytes that would
  // be valid UTF-8 on their own.
  for (const auto& c : cases) EXPECT_EQ(ExternalTextToUtf8(c.bytes), c.expected) << c.bytes;
}

TEST(EncodingTest, Utf16LittleEndianWithSurrogatePairs) {
  const std::string utf8 = "Provider=SQLOLEDB.1;Data Source=SRV\\SQL \xC3\xA5 \xF0\x9F\x98\x80";
  const std::string utf16 = Utf8ToUtf16Le(utf8);
  // Little endian: each ASCII letter is followed by a zero byte.
  EXPECT_EQ(utf16.substr(0, 4), std::string("P\0r\0", 4));
  EXPECT_EQ(Utf16LeToUtf8(utf16), utf8);
  // A high surrogate followed by a plain unit becomes U+FFFD, and the plain unit is kept.
  EXPECT_EQ(Utf16LeToUtf8(std::string("\x00\xD8"
                                      "A\0",
                                      4)),
            "\xEF\xBF\xBD"
            "A");  // lone surrogate
}

}  // namespace
}  // namespace vardbro
