/*
 * Checks the substring rules that pick an exchange text's event category and log-file prefix. It
 * also checks that one request and one answer reach both the event log and the file of their
 * prefix, and that a text that is not valid UTF-8 is written as Windows-1252. The harness supplies
 * the EventReporting and reads back the events and files it recorded.
 */
#include "tanden/transport/exchange_log.h"

#include <gtest/gtest.h>

#include "support/exchange_harness.h"

namespace vardbro {
namespace {

// The request-id attribute, quotes included, that the header ties to an empty GetMessage answer;
// the answer cases append it to build their texts.
constexpr const char* kEmptyId = "request-id=\"00000000-0000-0000-0000-000000000000\"";

// One text with the category and prefix it should get; the answer test reuses it.
struct RequestCase {
  std::string text;
  uint16_t category;
  const char* prefix;
};

TEST(ExchangeLogTest, RequestCategoryAndPrefixFollowTheFirstSubstringThatMatches) {
  // The mixed cases show that category and prefix test in different orders. Category looks for a
  // validation first, so a SendAttachment request that names ValidateClaimRequest gets 8, while
  // the prefix looks for SendAttachment first and keeps SendAttachmentRequest_. Matching is
  // case-sensitive, and an upper-case V in the version suffix also misses, so the matched text
  // reaches past the bare name.
  const RequestCase cases[] = {
      {"<FK.TV.ValidateClaimRequest.v3 request-id=\"1\"/>", 8, "ValidateClaimRequest_"},
      {"<FK.TV.SubmitClaimRequest.v4/>", 9, "SubmitClaimRequest_"},
      {"<FK.TV.SendAttachmentRequest.v2/>", 5, "SendAttachmentRequest_"},
      {"<FK.TV.GetMessageRequest/>", 5, "XML_BeforeExecute_"},
      // Substrings anywhere, in the order of the rules.
      {"<FK.TV.SendAttachmentRequest.v2><filename>FK.TV.ValidateClaimRequest</filename>", 8, "SendAttachmentRequest_"},
      {"<FK.TV.SubmitClaimRequest.v3><x>FK.TV.ValidateClaimRequest</x>", 8, "ValidateClaimRequest_"},
      // Letter case counts.
      {"<fk.tv.validateclaimrequest.v3/>", 5, "XML_BeforeExecute_"},
      {"<FK.TV.SendAttachmentRequest.V2/>", 5, "XML_BeforeExecute_"},
  };
  for (const RequestCase& c : cases) {
    // Streaming the text names the failing case among the loop's iterations.
    EXPECT_EQ(RequestLogCategory(c.text), c.category) << c.text;
    EXPECT_EQ(RequestLogPrefix(c.text), c.prefix) << c.text;
  }
}

TEST(ExchangeLogTest, AnswerCategoryAndPrefixTellGetMessageAnswersApart) {
  // Only a GetMessage answer looks at the id: a ReceiptResponse that carries the all-zero id still
  // gets 6, and a GetMessage answer whose zeros are not in the attribute form gets 11.
  const RequestCase cases[] = {
      {"<FK.TV.ReceiptResponse request-id=\"a\"/>", 6, "XML_AfterExecute_"},
      {std::string("<FK.TV.ReceiptResponse ") + kEmptyId + "/>", 6, "XML_AfterExecute_"},
      {std::string("<FK.TV.GetMessageResponse><QueueEmptyResponse ") + kEmptyId + "/>", 10,
       "Empty_GetMessageResponse_"},
      {"<FK.TV.GetMessageResponse><SubmitClaimResponse.v3 request-id=\"0f1e\"/>", 11, "GetMessageResponse_"},
      // The id must stand as the attribute text, quotes and all.
      {"<FK.TV.GetMessageResponse>00000000-0000-0000-0000-000000000000", 11, "GetMessageResponse_"},
  };
  for (const RequestCase& c : cases) {
    EXPECT_EQ(AnswerLogCategory(c.text), c.category) << c.text;
    EXPECT_EQ(AnswerLogPrefix(c.text), c.prefix) << c.text;
  }
}

TEST(ExchangeLogTest, LogsGoToTheEventLogWithTheirCategoryAndToTheFileOfTheirPrefix) {
  testing::ExchangeHarness harness;
  // A submission, so category 9 and the SubmitClaimRequest_ file; its non-ASCII text must come
  // through unchanged in both.
  LogRequest(harness.Reporting(), "<FK.TV.SubmitClaimRequest.v3>Åsa</FK.TV.SubmitClaimRequest.v3>");
  LogAnswer(harness.Reporting(), std::string("<FK.TV.GetMessageResponse><QueueEmptyResponse ") + kEmptyId + "/>");
  EXPECT_NE(harness.Log("SubmitClaimRequest_").find("<FK.TV.SubmitClaimRequest.v3>Åsa</FK.TV.SubmitClaimRequest.v3>"),
            std::string::npos);
  EXPECT_NE(harness.Log("Empty_GetMessageResponse_").find("QueueEmptyResponse"), std::string::npos);
  // Events keep the order of the calls: the request first, then the empty GetMessage answer with
  // category 10.
  const auto information = harness.Events(EventType::Information);
  ASSERT_EQ(information.size(), 2u);
  EXPECT_EQ(information[0].category, 9);
  EXPECT_EQ(information[0].text, "<FK.TV.SubmitClaimRequest.v3>Åsa</FK.TV.SubmitClaimRequest.v3>");
  EXPECT_EQ(information[1].category, 10);
}

TEST(ExchangeLogTest, TextThatIsNoUtf8IsLoggedAsWindows1252) {
  testing::ExchangeHarness harness;
  // The byte before "sa" is not valid UTF-8, so the whole text is read as Windows-1252, and the
  // file is expected to hold the literal spelled out below.
  LogAnswer(harness.Reporting(), "<svar>\xC5sa</svar>");
  EXPECT_NE(harness.Log("XML_AfterExecute_").find("<svar>Åsa</svar>"), std::string::npos);
}

}  // namespace
}  // namespace vardbro
