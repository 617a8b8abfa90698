/*
 * Runs FaultText over detail texts that reach each branch and edge of the element search, and
 * checks that the exception hands back the fields it was built with.
 */
#include "tanden/transport/remote_fault.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

struct FaultCase {
  const char* name;
  const char* detail;
  const char* text;
};

class FaultTextTest : public ::testing::TestWithParam<FaultCase> {};

// Only the detail matters here; the message, actor and code are the same for every case.
TEST_P(FaultTextTest, BuildsTheReplyTextFromTheDetail) {
  const ERemotableException fault("Server Error", "actor", "SOAP-ENV:Receiver", GetParam().detail);
  EXPECT_EQ(FaultText(fault), GetParam().text);
}

// Each element is searched for on its own. In FirstErrorOfSeveral, error-text comes from the first
// error but error-details from the second. The fallback's detail is everything between <detail>
// and </detail>. <SOAP-ENV:Detail/> holds no <detail> marker, so both parts come out empty.
INSTANTIATE_TEST_SUITE_P(
    Forms, FaultTextTest,
    ::testing::Values(
        FaultCase{"ErrorTextAndDetails",
                  "<detail><FK.TV.ErrorResponse request-id=\"1\"><error><error-code>12</error-code>"
                  "<error-text>Fel i kravet</error-text><error-details>Tand 11 saknas</error-details></error>"
                  "</FK.TV.ErrorResponse></detail>",
                  "ERROR: Feltext: Fel i kravet\rFeldetaljer: Tand 11 saknas"},
        FaultCase{"FirstErrorOfSeveral",
                  "<error><error-text>Ett</error-text></error><error><error-text>Två</error-text>"
                  "<error-details>andra</error-details></error>",
                  "ERROR: Feltext: Ett\rFeldetaljer: andra"},
        FaultCase{"ErrorTextKeptUntrimmed", "<error-text> Fel </error-text>", "ERROR: Feltext:  Fel \rFeldetaljer: "},
        FaultCase{"ErrorTextWithoutClosingTag", "<error-text>Avbruten", "ERROR: Feltext: Avbruten\rFeldetaljer: "},
        FaultCase{
            "BlankErrorTextFallsBackToFaultstring",
            "<detail><faultstring>Server error</faultstring><error-text>  </error-text></detail>",
            "ERROR: Server error\rFeldetaljer: <faultstring>Server error</faultstring><error-text>  </error-text>"},
        FaultCase{"EmptyErrorTextElement", "<detail><error><error-text></error-text></error></detail>",
                  "ERROR: \rFeldetaljer: <error><error-text></error-text></error>"},
        FaultCase{"NothingKnown", "<SOAP-ENV:Detail/>", "ERROR: \rFeldetaljer: "}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return param.param.name; });

// Message() returns what(), built from the first constructor argument.
TEST(RemoteFault, CarriesTheFaultFields) {
  const ERemotableException fault("Ogiltig begäran", "https://fk/ws", "SOAP-ENV:Sender", "<detail/>");
  EXPECT_EQ(fault.Message(), "Ogiltig begäran");
  EXPECT_EQ(fault.FaultActor(), "https://fk/ws");
  EXPECT_EQ(fault.FaultCode(), "SOAP-ENV:Sender");
  EXPECT_EQ(fault.FaultDetail(), "<detail/>");
}

}  // namespace
}  // namespace vardbro
