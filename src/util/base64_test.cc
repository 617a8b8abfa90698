#include "util/base64.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

TEST(Base64Test, StandardAlphabetWithFill) {
  const struct {
    std::string_view bytes;
    std::string_view text;
  } cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encode(c.bytes), c.text);
    EXPECT_EQ(Base64Decode(c.text), std::string(c.bytes)) << c.text;
  }
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes.push_back(static_cast<char>(i));
  EXPECT_EQ(Base64Decode(Base64Encode(allBytes)), allBytes);
}

TEST(Base64Test, DecodingRefusesWhatIsNotStrictBase64) {
  const std::string_view refused[] = {
      "Zg",           // fill missing
      "Zg=",          // length not a multiple of 4
      "Z===",         // three fill characters
      "Zg==Zm8=",     // fill before the end
      "=Zm8",         // fill at the start
      "Zm9v\r\n",     // line break
      "Zm 9v",        // blank
      "Zm9-",         // URL-safe alphabet
      "Zm9\xC3\xA5",  // a non-ASCII letter
      std::string_view("Zm\0v", 4),
  };
  for (const auto text : refused) EXPECT_EQ(Base64Decode(text), std::nullopt) << text;
}

}  // namespace
}  // namespace vardbro
