/*
 * Table-driven checks of MaskPasswords. Each connection string or driver message maps to its exact
 * masked output. A second test checks that no fragment of a password remains.
 */
#include "util/password_mask.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

TEST(PasswordMask, EveryFormOfAPasswordValueIsMasked) {
  // Blanks after "=" go with the value ("pwd = hemligt" becomes "pwd =*****"), an unclosed brace
  // masks to the end, and a ";" after the value is kept.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"Driver={FreeTDS};Server=s;UID=sa;PWD=hemligt;", "Driver={FreeTDS};Server=s;UID=sa;PWD=*****;"},
      {"Provider=SQLOLEDB.1;Password=hemligt;User ID=sa", "Provider=SQLOLEDB.1;Password=*****;User ID=sa"},
      {"pwd = hemligt", "pwd =*****"},
      {"PaSsWoRd=\"a;b\";Uid=x", "PaSsWoRd=*****;Uid=x"},
      {"Pwd={a;b}}c};Uid=x", "Pwd=*****;Uid=x"},
      {"Pwd='it''s';Uid=x", "Pwd=*****;Uid=x"},
      {"Pwd={never closed;Uid=x", "Pwd=*****"},
      {"Pwd=", "Pwd=*****"},
      {"Pwd=;Uid=x", "Pwd=*****;Uid=x"},
      {"Password=a\rnext line Pwd=b", "Password=*****\rnext line Pwd=*****"},
      {"failed: ...;PWD=x;PASSWORD=y;pwd=z", "failed: ...;PWD=*****;PASSWORD=*****;pwd=*****"},
      // Nothing that is no password value.
      {"Password is wrong for user sa", "Password is wrong for user sa"},
      {"Uid=pwd;Server=x", "Uid=pwd;Server=x"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(MaskPasswords(text), expected) << text;
}

TEST(PasswordMask, NoPartOfThePasswordSurvives) {
  // In "x;Pwd={hemligt}};" the "}}" is a doubled closing brace standing for itself, so the value
  // is never closed and everything after "=" is masked.
  for (const std::string_view text : {"x;Pwd={hemligt}};", "Pwd = \"hem;ligt\"", "Password=hemligt"}) {
    const std::string masked = MaskPasswords(text);
    EXPECT_EQ(masked.find("hem"), std::string::npos) << masked;
    EXPECT_EQ(masked.find("ligt"), std::string::npos) << masked;
  }
}

}  // namespace
}  // namespace vardbro
