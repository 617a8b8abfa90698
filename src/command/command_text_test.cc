/*
 * Pins down the rules of comma text, parameter lookup by name in any letter case, and how
 * connection strings are rewritten for the context.
 */
#include "command/command_text.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

using Items = std::vector<std::string>;

// Each case pairs a document with the exact items ReadCommaText must return, including empty items
// and items split by blanks.
TEST(CommandTextTest, CommaTextRules) {
  struct Case {
    std::string document;
    Items items;
  } cases[] = {
      {"/Cmd,a=1,b=2", {"/Cmd", "a=1", "b=2"}},
      {"  /Cmd,a=1", {"/Cmd", "a=1"}},                          // leading blanks skipped
      {"/Cmd,\"a=x,y\",b=2", {"/Cmd", "a=x,y", "b=2"}},         // a quoted item holds commas
      {"/Cmd,\"a=say \"\"hi\"\"\"", {"/Cmd", "a=say \"hi\""}},  // doubled quotes
      {"/Cmd,a = 1", {"/Cmd", "a", "=", "1"}},                  // a blank splits an item
      {"/Cmd,a=1\tb=2", {"/Cmd", "a=1", "b=2"}},                // so does any code 1..32
      {"/Cmd,a=1,", {"/Cmd", "a=1", ""}},                       // a comma at the end adds an empty item
      {"/Cmd,a=1,  ", {"/Cmd", "a=1", ""}},
      {"/Cmd,,a=1", {"/Cmd", "", "a=1"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadCommaText(c.document), c.items) << c.document;
}

TEST(CommandTextTest, ParametersAreFoundByNameInAnyCase) {
  const CommandParameters parameters(
      "/Check_Patient,ORGNR=5566,requestid=r1,orgnr=9999,x,connectionstring=Data Source=a b");
  // ORGNR and orgnr are the same name, so the first of them answers.
  EXPECT_EQ(parameters.Value("orgnr"), "5566");  // the first item wins
  EXPECT_EQ(parameters.Value("RequestId"), "r1");
  EXPECT_EQ(parameters.Value("x"), "");
  EXPECT_EQ(parameters.Value("missing"), "");
  EXPECT_EQ(parameters.ConnectionString(), "Data Source=a b");
  // The blank splits this into "orgnr" and "=5566". The first has no "=" and the second has an
  // empty name, so nothing named orgnr exists.
  EXPECT_EQ(CommandParameters("/Cmd,orgnr =5566").Value("orgnr"), "");
}

TEST(CommandTextTest, APairExistsEvenWithAnEmptyValueButAnItemWithoutEqualsNamesNothing) {
  const CommandParameters parameters("/Kassa_Validate_Claim,IGNORE_ABOMANG=,treatment1=301,x");
  EXPECT_TRUE(parameters.Has("ignore_abomang"));
  EXPECT_TRUE(parameters.Has("TREATMENT1"));
  EXPECT_FALSE(parameters.Has("treatment"));
  // "x" has no "=", so it names nothing, not even "x".
  EXPECT_FALSE(parameters.Has("x"));
  EXPECT_FALSE(parameters.Has("missing"));
}

TEST(CommandTextTest, TheContextKeepsAServerInstanceWithABackslash) {
  // The slash in "Pass/word" comes before "Data Source=", so only SRV/SQL2019 changes.
  EXPECT_EQ(GlobalAnslutningFrom("Provider=SQLOLEDB.1;Pass/word=x;Data Source=SRV/SQL2019;Initial Catalog=K"),
            "Provider=SQLOLEDB.1;Pass/word=x;Data Source=SRV\\SQL2019;Initial Catalog=K");
  EXPECT_EQ(GlobalAnslutningFrom("Provider=SQLOLEDB.1;Initial Catalog=K"), "");
  EXPECT_EQ(GlobalAnslutningFrom("data source=SRV/SQL"), "");  // the marker is case-sensitive
  EXPECT_EQ(GlobalAnslutningFrom(""), "");
}

}  // namespace
}  // namespace vardbro
