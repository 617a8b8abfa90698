#include "program/update/client_tag.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "program/update/version_file.h"
#include "util/computer_name.h"

namespace vardbro {
namespace {

// U+00A1..U+00FF except the soft hyphen are sent percent-encoded; everything
// else, blanks and characters above U+00FF included, as it is.
TEST(ClientTagTest, LatinOneLettersArePercentEncodedAndTheRestStays) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Vardbro på Tandvården", "Vardbro p%c3%a5 Tandv%c3%a5rden"},
      {"ä ö é ÿ ¡", "%c3%a4 %c3%b6 %c3%a9 %c3%bf %c2%a1"},
      {"no\u00a0break soft\u00adhyphen", "no\u00a0break soft\u00adhyphen"},
      {"€uro Łódź", "€uro Ł%c3%b3dź"},
      {"KLINIK-07.lan", "KLINIK-07.lan"},
      {"", ""},
  };
  for (const auto& [text, tag] : cases) EXPECT_EQ(EncodeClientTag(text), tag) << text;
}

TEST(ClientTagTest, TheTagNamesThisComputer) {
  EXPECT_EQ(ClientTag(), "Vardbro p%c3%a5 " + EncodeClientTag(ComputerName()));
  EXPECT_FALSE(ComputerName().empty());
}

// What cannot travel in a request line is encoded; encodings already made stay.
TEST(ClientTagTest, TheWirePathKeepsEncodingsAndEncodesBlanksAndBytesOutsideAscii) {
  EXPECT_EQ(WirePath("/$vardbro$GENERELLVERSION$Vardbro p%c3%a5 Łódź$"),
            "/$vardbro$GENERELLVERSION$Vardbro%20p%c3%a5%20%c5%81%c3%b3d%c5%ba$");
  EXPECT_EQ(WirePath("/a?b#c\"d"), "/a%3fb%23c%22d");
  EXPECT_EQ(WirePath("/connect"), "/connect");
}

TEST(VersionFileTest, TheOfferedNumberAndDigest) {
  struct Case {
    const char* text;
    int number;
    const char* sha256;
  };
  const std::vector<Case> cases = {
      {"[Programversion]\r\nversionsnummer=501\r\n", 501, ""},
      {"[programversion]\nVersionsnummer = 502 \nsha256=ABCDEF\n", 502, "abcdef"},
      {"[Programversion]\r\nversionsnummer=0\r\n", 0, ""},
      {"[Programversion]\r\nannat=7\r\n", 500, ""},               // missing: the current number
      {"[Programversion]\r\nversionsnummer=5.0.1\r\n", 500, ""},  // no integer: the current number
      {"[Annat]\r\nversionsnummer=900\r\n", 500, ""},
      {"<html><body>Not found</body></html>", 500, ""},
      {"", 500, ""},
  };
  for (const Case& c : cases) {
    const OfferedVersion offered = ReadVersionFile(c.text, 500);
    EXPECT_EQ(offered.number, c.number) << c.text;
    EXPECT_EQ(offered.sha256, c.sha256) << c.text;
  }
}

}  // namespace
}  // namespace vardbro
