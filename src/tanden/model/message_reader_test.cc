/*
 * Exercises the message reader against hand-written answers and requests: which GetMessage slots
 * get filled, how namespace prefixes and unknown slots, attributes and elements are passed over,
 * and how whitespace, CDATA and repeated elements are read. It also contrasts what a strict read
 * throws with what an answer read records as gaps. Strict cases expect an error text naming the
 * problem and its path. Answer cases expect the same texts split into ReadingGap where and what,
 * in the order the reader meets them. FilledSlots gives a compact way to assert exactly which
 * slots were set.
 */
#include "tanden/model/message_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tanden/model/elements.h"

namespace vardbro::tanden {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::string_view kNoRequest = "00000000-0000-0000-0000-000000000000";

template <class Owner, class Member>
void AddIfFilled(const GetMessageResponseType& answer, const Field<Owner, Member>& field,
                 std::vector<std::string>& names) {
  // Only fields whose value type is itself a described type count as slots; has_value is called on
  // them, so those members must be optionals.
  if constexpr (Described<typename Field<Owner, Member>::Value>) {
    if ((answer.*field.member).has_value()) names.emplace_back(field.xmlName);
  }
}

// The XML names of the GetMessage slots that hold an answer.
std::vector<std::string> FilledSlots(const GetMessageResponseType& answer) {
  std::vector<std::string> names;
  // Fields are visited in the order of GetMessageResponseType's field list, so the names come out
  // in that order, not in document order.
  std::apply([&](const auto&... field) { (AddIfFilled(answer, field, names), ...); },
             kFieldsOf<GetMessageResponseType>);
  return names;
}

// The empty-queue slot is read with its own request-id, and the root's optional organizationNumber
// stays unset because no attribute gives it.
TEST(MessageReaderTest, AnEmptyQueueFillsOnlyItsOwnSlot) {
  const auto answer =
      ReadMessageText<GetMessageResponse>(R"(<FK.TV.GetMessageResponse xmlns="http://fk.example/SHS/xsd/tanden" )"
                                          R"(request-id="00000000-0000-0000-0000-000000000000">)"
                                          R"(<QueueEmptyResponse request-id="00000000-0000-0000-0000-000000000000"/>)"
                                          R"(</FK.TV.GetMessageResponse>)");
  EXPECT_THAT(FilledSlots(answer), ElementsAre("QueueEmptyResponse"));
  EXPECT_EQ(answer.queueEmptyResponse->requestId, kNoRequest);
  EXPECT_EQ(answer.requestId, kNoRequest);
  EXPECT_FALSE(answer.organizationNumber.has_value());
}

// Reads from a SOAP envelope, starting at the Body. Every name carries a prefix, and the unknown
// SubmitClaimResponse.v7 slot, the ns2:flag attribute and the new-field element are all passed
// over without error.
TEST(MessageReaderTest, SlotsAndElementsOutsideTheModelAreSkipped) {
  pugi::xml_document envelope;
  // The reader's own parse options, so a text made only of blanks survives parsing.
  ASSERT_TRUE(envelope.load_string(
      R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope"><SOAP-ENV:Body>
         <ns2:FK.TV.GetMessageResponse xmlns:ns2="http://fk.example/SHS/xsd/tanden" request-id="b1">
           <ns2:SubmitClaimResponse.v7 request-id="x"><ns2:claim-status>Q</ns2:claim-status></ns2:SubmitClaimResponse.v7>
           <ns2:SubmitClaimResponse.v4 request-id="3f2504e0-4f89-11d3-9a0c-0305e82c3301" ns2:flag="1">
             <ns2:claim-id>4711</ns2:claim-id>
             <ns2:claim-status> P </ns2:claim-status>
             <ns2:claim-amount>
 1234.560 </ns2:claim-amount>
             <ns2:item-result item-id="1"><ns2:status>A</ns2:status></ns2:item-result>
             <ns2:item-result item-id="2"><ns2:status>R</ns2:status><ns2:new-field>x</ns2:new-field>
               <ns2:reimbursement-comment>Ej ersättning &amp; <![CDATA[<inget>]]></ns2:reimbursement-comment>
             </ns2:item-result>
             <ns2:commentary id="c1"><ns2:code>17</ns2:code><ns2:commentary> </ns2:commentary></ns2:commentary>
           </ns2:SubmitClaimResponse.v4>
         </ns2:FK.TV.GetMessageResponse>
       </SOAP-ENV:Body></SOAP-ENV:Envelope>)",
      kMessageParseOptions));
  const auto answer =
      ReadMessageElement<GetMessageResponse>(envelope.child("SOAP-ENV:Envelope").child("SOAP-ENV:Body"));

  // Only v4 is filled; the v7 element matches no field, so its content is never read.
  EXPECT_THAT(FilledSlots(answer), ElementsAre("SubmitClaimResponse.v4"));
  const SubmitClaimResponse4Type& claim = *answer.submitClaimResponseV4;
  EXPECT_EQ(claim.requestId, "3f2504e0-4f89-11d3-9a0c-0305e82c3301");
  EXPECT_EQ(claim.claimId, Decimal("4711"));
  // The padded " P " and the amount broken over a line read as P and 1234.560, so these value
  // types accept surrounding whitespace; the amount keeps its trailing zero.
  EXPECT_EQ(claim.claimStatus, ClaimStatusType::P);
  EXPECT_EQ(claim.claimAmount, Decimal("1234.560"));
  ASSERT_EQ(claim.itemResult.size(), 2u);
  EXPECT_EQ(claim.itemResult[0].itemId, "1");
  EXPECT_EQ(claim.itemResult[0].status, ClaimItemStatusType::A);
  EXPECT_FALSE(claim.itemResult[0].reimbursementComment.has_value());
  EXPECT_EQ(claim.itemResult[1].status, ClaimItemStatusType::R);
  // The entity-decoded text and the CDATA section are joined by ContentOf into one value.
  EXPECT_EQ(claim.itemResult[1].reimbursementComment, "Ej ersättning & <inget>");
  ASSERT_EQ(claim.commentary.size(), 1u);
  EXPECT_EQ(claim.commentary[0].code, "17");
  // A commentary holding a single blank keeps it, because of parse_ws_pcdata_single.
  EXPECT_EQ(claim.commentary[0].commentary, " ");
}

// Covers a repeated complex element (atb), a required complex element, optional elements left
// absent, and a repeated simple element inside an optional one.
TEST(MessageReaderTest, ThePatientCheckReadsEveryPart) {
  const auto answer = ReadMessageText<CheckPatientResponseV5>(
      R"(<FK.TV.CheckPatientResponse.v5 xmlns="http://fk.example/SHS/xsd/tanden" request-id="r5">
           <birth-date>1912-12-12</birth-date>
           <eligble>
             true
           </eligble>
           <atb><amount>600</amount><start-date>2024-01-01</start-date><end-date>2025-12-31</end-date><used>0</used></atb>
           <atb><amount>300</amount><start-date>2022-01-01</start-date><end-date>2023-12-31</end-date><used>1</used></atb>
           <high-cost-details><amount>3000.00</amount><start-date>2024-02-01</start-date>
             <end-date>2025-01-31</end-date><last-treatment-date>2024-05-06</last-treatment-date></high-cost-details>
           <subscription><contract-id>77</contract-id><start-date>2024-01-01</start-date><end-date>2026-12-31</end-date>
             <diagnosis>D1</diagnosis><diagnosis>D2</diagnosis></subscription>
           <commentary id="k"><code>1</code><commentary>Observera</commentary></commentary>
         </FK.TV.CheckPatientResponse.v5>)");
  EXPECT_EQ(answer.birthDate, (Date{1912, 12, 12}));
  // The eligble text is padded with line breaks and spaces and still reads true.
  EXPECT_TRUE(answer.eligble);
  ASSERT_EQ(answer.atb.size(), 2u);
  EXPECT_FALSE(answer.atb[0].used);
  EXPECT_TRUE(answer.atb[1].used);
  EXPECT_EQ(answer.atb[1].endDate, (Date{2023, 12, 31}));
  EXPECT_EQ(answer.highCostDetails.amount, Decimal("3000.00"));
  EXPECT_EQ(answer.highCostDetails.lastTreatmentDate, (Date{2024, 5, 6}));
  EXPECT_FALSE(answer.stbAmountAvailable.has_value());
  EXPECT_FALSE(answer.preAssessmentStb.has_value());
  ASSERT_TRUE(answer.subscription.has_value());
  EXPECT_FALSE(answer.subscription->price.has_value());
  EXPECT_THAT(answer.subscription->diagnosis, ElementsAre("D1", "D2"));
  ASSERT_EQ(answer.commentary.size(), 1u);
  EXPECT_EQ(answer.commentary[0].id, "k");
}

TEST(MessageReaderTest, AnAnswerThatBreaksTheModelIsAnErrorSayingWhatAndWhere) {
  // Each case wraps one slot in a GetMessage response. A strict read must throw, and its text must
  // contain the expected message, whose path shows where the problem stands.
  const auto inGetMessage = [](const std::string& slots) {
    return R"(<FK.TV.GetMessageResponse xmlns="http://fk.example/SHS/xsd/tanden" request-id="r">)" + slots +
           "</FK.TV.GetMessageResponse>";
  };
  // The second case shows a 1-based index in the path: the second item-result lacks status, so the
  // path ends item-result[2]. February 30 fails as a date, and X is no ReverseClaimStatusType
  // value.
  const struct {
    std::string xml;
    const char* message;
  } cases[] = {
      {inGetMessage(R"(<SubmitClaimResponse.v3 request-id="a"><claim-id>1</claim-id></SubmitClaimResponse.v3>)"),
       R"(missing required element "claim-status" in FK.TV.GetMessageResponse/SubmitClaimResponse.v3)"},
      {inGetMessage(R"(<SubmitClaimResponse.v3 request-id="a"><claim-status>A</claim-status>)"
                    R"(<item-result item-id="1"><status>A</status></item-result>)"
                    R"(<item-result item-id="2"></item-result></SubmitClaimResponse.v3>)"),
       R"(missing required element "status" in FK.TV.GetMessageResponse/SubmitClaimResponse.v3/item-result[2])"},
      {inGetMessage(R"(<QueueEmptyResponse/>)"),
       R"(missing required attribute "request-id" in FK.TV.GetMessageResponse/QueueEmptyResponse)"},
      {inGetMessage(R"(<ErrorMessage request-id="a"></ErrorMessage>)"),
       R"(missing required element "error" in FK.TV.GetMessageResponse/ErrorMessage)"},
      {inGetMessage(R"(<PaymentSpecificationResponse.v2 request-id="a"><clinic-id>1</clinic-id>)"
                    R"(<payment-id>p</payment-id><total-amount>10</total-amount><issue-date>2024-02-30</issue-date>)"
                    R"(</PaymentSpecificationResponse.v2>)"),
       R"(invalid date "2024-02-30" of element "issue-date" in FK.TV.GetMessageResponse/PaymentSpecificationResponse.v2)"},
      {inGetMessage(R"(<ReverseClaimResponse.v2 request-id="a"><status>X</status></ReverseClaimResponse.v2>)"),
       R"(invalid ReverseClaimStatusType "X" of element "status" in FK.TV.GetMessageResponse/ReverseClaimResponse.v2)"},
      {R"(<FK.TV.ReceiptResponse xmlns="http://fk.example/SHS/xsd/tanden" request-id="r"/>)",
       R"(missing element "FK.TV.GetMessageResponse" in the document)"},
      {inGetMessage("<QueueEmptyResponse request-id='a'>"), "not well-formed XML"},
  };
  // The first problem ends a strict read, so each case needs only one.
  for (const auto& c : cases) {
    try {
      ReadMessageText<GetMessageResponse>(c.xml);
      // Reaching this line means the read accepted XML it should have rejected.
      ADD_FAILURE() << "read: " << c.xml;
    } catch (const TandenMessageError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.xml;
    }
  }
}

// FK hands a queued answer over once: read as an answer, whatever it lacks
// is noted and the rest still read, and a value that cannot be read is never
// taken for one FK gave (an enumeration holds kNotGiven, not its first value).
TEST(MessageReaderTest, AnAnswerIsReadAsFarAsItGoesAndItsGapsSaid) {
  const auto inGetMessage = [](const std::string& slots) {
    return R"(<FK.TV.GetMessageResponse xmlns="http://fk.example/SHS/xsd/tanden" request-id="r">)" + slots +
           "</FK.TV.GetMessageResponse>";
  };
  // Every block reads through ReadAnswerText, so problems are collected in gaps rather than
  // thrown.
  const auto read = [&](const std::string& slots, ReadingGaps& gaps) {
    return ReadAnswerText<GetMessageResponse>(inGetMessage(slots), gaps);
  };
  constexpr std::string_view kAnswer = "FK.TV.GetMessageResponse";

  {
    ReadingGaps gaps;
    // Gaps come in the order met: the bad status Q inside item-result[1] is found while child
    // elements are read, and the missing claim-status only in the required-field check after them,
    // so the child's gap comes first.
    const auto answer =
        read(R"(<SubmitClaimResponse.v4 request-id="a"><claim-id>7</claim-id>)"
             R"(<claim-amount>120.50</claim-amount>)"
             R"(<item-result item-id="1"><status>Q</status><reimbursement-comment>c</reimbursement-comment>)"
             R"(</item-result><item-result item-id="2"><status>D</status></item-result>)"
             R"(</SubmitClaimResponse.v4>)",
             gaps);
    const SubmitClaimResponse4Type& claim = *answer.submitClaimResponseV4;
    // The missing enumeration holds kNotGiven, not its first value, while the elements that were
    // present are still read.
    EXPECT_EQ(claim.claimStatus, kNotGiven<ClaimStatusType>);
    EXPECT_EQ(claim.claimAmount, Decimal("120.50"));
    EXPECT_EQ(claim.claimId, Decimal("7"));
    ASSERT_EQ(claim.itemResult.size(), 2u);
    EXPECT_EQ(claim.itemResult[0].status, kNotGiven<ClaimItemStatusType>);
    EXPECT_EQ(claim.itemResult[0].reimbursementComment, "c");
    EXPECT_EQ(claim.itemResult[1].status, ClaimItemStatusType::D);
    // The invalid status is reported under the item-result path, not a path ending in status; the
    // element's name is in the message instead.
    EXPECT_THAT(gaps, ElementsAre(ReadingGap{std::string(kAnswer) + "/SubmitClaimResponse.v4/item-result[1]",
                                             R"(invalid ClaimItemStatusType "Q" of element "status")"},
                                  ReadingGap{std::string(kAnswer) + "/SubmitClaimResponse.v4",
                                             R"(missing required element "claim-status")"}));
  }
  {
    ReadingGaps gaps;
    // Both gaps here come from the element pass in document order: issue-date is met before
    // reimbursed-claim, whose missing claim-amount is found once its content has been read.
    const auto answer = read(R"(<PaymentSpecificationResponse.v2 request-id="p"><clinic-id>1</clinic-id>)"
                             R"(<payment-id>B1</payment-id><total-amount>10</total-amount>)"
                             R"(<issue-date>2024-02-30</issue-date><reimbursed-claim><claim-id>5</claim-id>)"
                             R"(</reimbursed-claim></PaymentSpecificationResponse.v2>)",
                             gaps);
    const PaymentSpecificationResponse2Type& payment = *answer.paymentSpecificationResponseV2;
    EXPECT_EQ(payment.paymentId, "B1");
    // A required date that fails to read holds Date{}, and a missing required decimal holds an
    // empty Decimal().
    EXPECT_EQ(payment.issueDate, Date{});
    ASSERT_EQ(payment.reimbursedClaim.size(), 1u);
    EXPECT_EQ(payment.reimbursedClaim[0].claimId, Decimal("5"));
    EXPECT_EQ(payment.reimbursedClaim[0].claimAmount, Decimal());
    EXPECT_THAT(gaps,
                ElementsAre(ReadingGap{std::string(kAnswer) + "/PaymentSpecificationResponse.v2",
                                       R"(invalid date "2024-02-30" of element "issue-date")"},
                            ReadingGap{std::string(kAnswer) + "/PaymentSpecificationResponse.v2/reimbursed-claim[1]",
                                       R"(missing required element "claim-amount")"}));
  }
  {
    // An optional value that cannot be read stays unset; a list FK must fill
    // stays empty.
    ReadingGaps gaps;
    // Three slots in one answer: an optional date that does not parse, an error message without
    // its error element, and a queue-empty slot without its request-id, which then holds an empty
    // string.
    const auto answer = read(R"(<PreAssessmentSTBResponse.v3 request-id="s"><pa-stb-status>A</pa-stb-status>)"
                             R"(<valid-from>igår</valid-from></PreAssessmentSTBResponse.v3>)"
                             R"(<ErrorMessage request-id="e"/><QueueEmptyResponse/>)",
                             gaps);
    EXPECT_EQ(answer.preAssessmentStbResponseV3->paStbStatus, PASTBStatusType::A);
    // validFrom was emplaced on reaching its element, then reset because its text did not read as
    // a date.
    EXPECT_FALSE(answer.preAssessmentStbResponseV3->validFrom.has_value());
    EXPECT_TRUE(answer.errorMessage->error.empty());
    EXPECT_EQ(answer.queueEmptyResponse->requestId, "");
    // The gaps follow the slots' document order.
    EXPECT_THAT(gaps,
                ElementsAre(ReadingGap{std::string(kAnswer) + "/PreAssessmentSTBResponse.v3",
                                       R"(invalid date "igår" of element "valid-from")"},
                            ReadingGap{std::string(kAnswer) + "/ErrorMessage", R"(missing required element "error")"},
                            ReadingGap{std::string(kAnswer) + "/QueueEmptyResponse",
                                       R"(missing required attribute "request-id")"}));
  }
}

// ReadAnswerText still throws when there is nothing to read as an answer: text that is not XML, an
// unclosed element, or a well-formed document whose root is another message or no message at all.
TEST(MessageReaderTest, ADocumentThatIsNoAnswerIsStillAnError) {
  const struct {
    std::string xml;
    const char* message;
  } cases[] = {
      {"inte XML alls", "not well-formed XML"},
      {R"(<FK.TV.GetMessageResponse request-id="r"><QueueEmptyResponse request-id="a">)", "not well-formed XML"},
      {R"(<FK.TV.ReceiptResponse xmlns="http://fk.example/SHS/xsd/tanden" request-id="r"/>)",
       R"(missing element "FK.TV.GetMessageResponse" in the document)"},
      {R"(<html><body>502 Bad Gateway</body></html>)", R"(missing element "FK.TV.GetMessageResponse")"},
  };
  for (const auto& c : cases) {
    // A fresh gaps list per case, though each case is expected to throw.
    ReadingGaps gaps;
    try {
      ReadAnswerText<GetMessageResponse>(c.xml, gaps);
      ADD_FAILURE() << "read: " << c.xml;
    } catch (const TandenMessageError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message)) << c.xml;
    }
  }
}

// The base64 content of an attachment is broken by CRLF and LF line breaks that reading must pass
// over; both the decoded bytes and the contentType attribute beside the element's text are
// checked.
TEST(MessageReaderTest, AttachmentContentMayBreakItsBase64Lines) {
  const auto request = ReadMessageText<SendAttachmentRequestV2>(
      R"(<FK.TV.SendAttachmentRequest.v2 xmlns="http://fk.example/SHS/xsd/tanden" request-id="r" vendor-name="v" )"
      R"(user-id="u"><external-id>e</external-id><clinic-id>1</clinic-id><transaction-id>9</transaction-id>)"
      R"(<end-flag>true</end-flag><filename>bild.jpg</filename>)"
      "<content contentType=\"image/jpeg\">/9j/\r\n4AAQ\n</content></FK.TV.SendAttachmentRequest.v2>");
  EXPECT_EQ(request.content.text.data, std::string("\xff\xd8\xff\xe0\x00\x10", 6));
  EXPECT_EQ(request.content.contentType, "image/jpeg");
  EXPECT_TRUE(request.endFlag);
}

}  // namespace
}  // namespace vardbro::tanden
