/*
 * Drives the TANDEN port against a recording SOAP client that keeps each request element and
 * replies with a minimal answer. The tests check element names, SOAP actions, the types namespace
 * and how answers are read. Each fixture opens a registry in its own temporary directory, so the
 * hosts are the defaults unless a test writes settings. RecordingSoapClient's answer and answers
 * fields steer the reply, and EveryOperation pairs with kTandenOperations by index.
 */
#include "tanden/port/tanden_port.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/registry/settings.h"
#include "support/temp_dir.h"
#include "tanden/model/document_text.h"
#include "tanden/model/message_error.h"
#include "tanden/model/message_reader.h"
#include "tanden/port/tanden_hosts.h"
#include "tanden/testing/sample_filler.h"

namespace vardbro::tanden {
namespace {

using ::testing::HasSubstr;
using testing::SampleMessage;

// The smallest valid answer of each answer element, its request-id naming the
// operation that asked.
std::string AnswerBody(const TandenOperation& operation) {
  // The request-id is "answer to " plus the operation's name, for example "answer to
  // FK_TV_GetMessage", so a test can tell which entry's answer element the port read.
  const std::string start = "<" + std::string(operation.answerElement) + R"( xmlns="urn:x" request-id="answer to )" +
                            std::string(operation.name) + R"(">)";
  const std::string end = "</" + std::string(operation.answerElement) + ">";
  std::string content;
  // Both CheckPatient answer versions get a birth date, an eligibility flag and high-cost details;
  // answer elements other than these and ValidateClaim carry only their request-id.
  if (operation.answerElement.starts_with("FK.TV.CheckPatientResponse")) {
    content =
        "<birth-date>1950-05-05</birth-date><eligble>true</eligble><high-cost-details><amount>0</amount>"
        "<start-date>2024-01-01</start-date><end-date>2024-12-31</end-date>"
        "<last-treatment-date>2024-06-01</last-treatment-date></high-cost-details>";
  } else if (operation.answerElement.starts_with("FK.TV.ValidateClaimResponse")) {
    // Both ValidateClaim answer versions get a pre-assessment flag and a claim status letter.
    content = "<pre-assessment-flag>false</pre-assessment-flag><claim-status>A</claim-status>";
  }
  return start + content + end;
}

// Stands in for the transport: keeps what the port wrote and answers with the
// operation's answer element, or with `answer` when that is set.
class RecordingSoapClient : public SoapClient {
 public:
  // What one exchange wrote: the operation, the SOAP action, the request element's name and its
  // xmlns attribute.
  struct Sent {
    std::string operation;
    std::string action;
    std::string element;
    std::string typesNamespace;
  };

  void Exchange(const TandenOperation& operation, const std::string& soapAction, const BodyWriter& writeBody,
                const BodyReader& readBody) override {
    pugi::xml_document request;
    writeBody(request.append_child("Body"));
    // The port writes one element into the Body; its name and default namespace are what the tests
    // compare.
    const pugi::xml_node element = request.child("Body").first_child();
    sent.push_back({std::string(operation.name), soapAction, element.name(), element.attribute("xmlns").value()});
    // With answers off the reader is never called, which the port must report as an exchange
    // without an answer.
    if (!answers) return;
    pugi::xml_document response;
    // An explicit answer replaces the operation's own, and either is wrapped in Body the way the
    // port's reader receives it.
    const std::string body = "<Body>" + (answer.empty() ? AnswerBody(operation) : answer) + "</Body>";
    // A parse failure here means the test's own answer text is broken, so it is thrown as
    // logic_error and cannot be mistaken for the port's TandenMessageError.
    if (!response.load_string(body.c_str(), kMessageParseOptions)) throw std::logic_error("bad test answer");
    readBody(response.child("Body"));
  }

  // Grows by one entry per exchange, in call order.
  std::vector<Sent> sent;
  bool answers = true;
  std::string answer;
};

class TandenPortTest : public ::testing::Test {
 protected:
  // The registry must be open before any port is, since OpenTandenPort reads the hosts at once.
  void SetUp() override { OpenProcessRegistry(dir_ / "vardbro.reg"); }

  vardbro::testing::TempDir dir_;
  RecordingSoapClient client_;
};

// One call of every operation, in the port's order; each gives the
// request-id of the answer it read.
const std::vector<std::function<std::string(TandenPortType&)>>& EveryOperation() {
  // Built once; entry i must call the port method of kTandenOperations[i], because the first test
  // pairs the two by index.
  static const std::vector<std::function<std::string(TandenPortType&)>> kCalls = {
      [](auto& port) { return port.RegisterPatient(SampleMessage<RegisterPatientRequest>()).requestId; },
      [](auto& port) { return port.GetMessage(SampleMessage<GetMessageRequest>()).requestId; },
      [](auto& port) { return port.TestConnectivity(SampleMessage<TestConnectivityRequest>()).requestId; },
      [](auto& port) { return port.TestRoundTrip(SampleMessage<TestRoundTripRequest>()).requestId; },
      [](auto& port) { return port.SendAttachmentV2(SampleMessage<SendAttachmentRequestV2>()).requestId; },
      [](auto& port) { return port.CheckPatientV3(SampleMessage<CheckPatientRequestV3>()).requestId; },
      [](auto& port) { return port.PreAssessmentClaimV3(SampleMessage<PreAssessmentClaimRequestV3>()).requestId; },
      [](auto& port) { return port.PreAssessmentStbV3(SampleMessage<PreAssessmentStbRequestV3>()).requestId; },
      [](auto& port) { return port.StatisticalVisitV3(SampleMessage<StatisticalVisitRequestV3>()).requestId; },
      [](auto& port) { return port.SubmitClaimV3(SampleMessage<SubmitClaimRequestV3>()).requestId; },
      [](auto& port) {
        return port.SubscriptionDentalCareV3(SampleMessage<SubscriptionDentalCareNotificationV3>()).requestId;
      },
      [](auto& port) { return port.ValidateClaimV3(SampleMessage<ValidateClaimRequestV3>()).requestId; },
      [](auto& port) { return port.ReverseClaimV2(SampleMessage<ReverseClaimRequestV2>()).requestId; },
      [](auto& port) {
        return port.SubscriptionDentalCareV4(SampleMessage<SubscriptionDentalCareNotificationV4>()).requestId;
      },
      [](auto& port) { return port.SubmitClaimV4(SampleMessage<SubmitClaimRequestV4>()).requestId; },
      [](auto& port) { return port.PreAssessmentClaimV4(SampleMessage<PreAssessmentClaimRequestV4>()).requestId; },
      [](auto& port) { return port.ValidateClaimV4(SampleMessage<ValidateClaimRequestV4>()).requestId; },
      [](auto& port) { return port.CheckPatientV4(SampleMessage<CheckPatientRequestV4>()).requestId; },
      [](auto& port) { return port.CheckPatientV5(SampleMessage<CheckPatientRequestV5>()).requestId; },
  };
  return kCalls;
}

TEST_F(TandenPortTest, EveryOperationSendsItsRequestElementUnderItsActionAndReadsItsAnswer) {
  const auto port = OpenTandenPort(client_);
  // Keeps the call list and the table the same length, so an operation added without a call here
  // fails at once.
  ASSERT_EQ(EveryOperation().size(), kTandenOperations.size());
  for (std::size_t i = 0; i < kTandenOperations.size(); ++i) {
    const TandenOperation& operation = kTandenOperations[i];
    // Each call returns the request-id of the answer it read, showing that the answer reached that
    // operation's answer type.
    EXPECT_EQ(EveryOperation()[i](*port), "answer to " + std::string(operation.name));
    ASSERT_EQ(client_.sent.size(), i + 1);
    const RecordingSoapClient::Sent& sent = client_.sent.back();
    EXPECT_EQ(sent.operation, operation.name);
    EXPECT_EQ(sent.element, operation.requestElement) << operation.name;
    // No hosts were written, so the default schema host applies.
    EXPECT_EQ(sent.typesNamespace, "http://www.forsakringskassan.se/SHS/xsd/tanden");
    const std::string expectedAction =
        operation.actionPath.empty() ? "" : "https://tanden.forsakringskassan.se" + std::string(operation.actionPath);
    EXPECT_EQ(sent.action, expectedAction);
    std::string dotted(operation.name);
    // FK_TV_SendAttachment_v2 becomes FK.TV.SendAttachment.v2, which must equal externalName.
    std::replace(dotted.begin(), dotted.end(), '_', '.');
    EXPECT_EQ(operation.externalName, dotted);
  }
  // Literal expectations, not ones computed from the table: index 4's path ends in
  // "SendAttachment2", and index 18, CheckPatient_v5, has no action.
  EXPECT_EQ(client_.sent[1].action, "https://tanden.forsakringskassan.se/ws/GetMessage");
  EXPECT_EQ(client_.sent[4].action, "https://tanden.forsakringskassan.se/ws/SendAttachment2");
  EXPECT_EQ(client_.sent[18].action, "");
}

TEST_F(TandenPortTest, TheHostsComeFromTheRegistry) {
  WriteSetting("\\Tanden", "SchemaHost", " https://schemas.example/ ");
  // A port number is part of the host and is kept.
  WriteSetting("\\Tanden", "ActionHost", "http://ws.example:8443");
  OpenTandenPort(client_)->GetMessage(SampleMessage<GetMessageRequest>());
  EXPECT_EQ(client_.sent.back().typesNamespace, "https://schemas.example/SHS/xsd/tanden");
  EXPECT_EQ(client_.sent.back().action, "http://ws.example:8443/ws/GetMessage");

  // Rejected: no scheme, a scheme with no host, and a host followed by a path.
  for (const char* wrong : {"schemas.example", "https://", "https://schemas.example/SHS"}) {
    WriteSetting("\\Tanden", "SchemaHost", wrong);
    try {
      // The registry is read when the port is opened, so the error comes from here without any
      // exchange.
      OpenTandenPort(client_);
      ADD_FAILURE() << wrong;
    } catch (const std::runtime_error& error) {
      // The message must name the settings key and the value.
      EXPECT_THAT(error.what(), HasSubstr("\\Tanden SchemaHost")) << wrong;
    }
  }
}

TEST_F(TandenPortTest, AnAnswerWithoutTheExpectedElementIsAnError) {
  const auto port = OpenTandenPort(client_);
  // A receipt arrives where a GetMessageResponse is expected.
  client_.answer = R"(<FK.TV.ReceiptResponse request-id="r"/>)";
  EXPECT_THROW(
      {
        try {
          port->GetMessage(SampleMessage<GetMessageRequest>());
        } catch (const TandenMessageError& error) {
          EXPECT_THAT(error.what(), HasSubstr(R"(missing element "FK.TV.GetMessageResponse" in Body)"));
          throw;
        }
      },
      TandenMessageError);

  // With no reply at all, Call's answer stays empty and the port throws.
  client_.answers = false;
  EXPECT_THROW(port->TestConnectivity(SampleMessage<TestConnectivityRequest>()), TandenMessageError);
}

// The answer kept as text must read back as the answer the port reads, even
// when FK declares its prefix on the envelope; and nothing FK sent is dropped
// when the answer element is missing.
TEST_F(TandenPortTest, GetMessageAsTextKeepsTheAnswerElementReadableOnItsOwn) {
  const auto port = OpenTandenPort(client_);
  // Something FK sent that is not the answer element: the Body is kept whole.
  client_.answer = R"(<Wrap xmlns:ns="urn:t"><ns:FK.TV.GetMessageResponse request-id="r1"/></Wrap>)";
  std::string text;
  EXPECT_NO_THROW(text = port->GetMessageText(SampleMessage<GetMessageRequest>()));
  // The answer element is nested inside Wrap instead of being a direct child of Body, so the whole
  // Body comes back, namespace declaration included.
  EXPECT_EQ(text, R"(<Body><Wrap xmlns:ns="urn:t"><ns:FK.TV.GetMessageResponse request-id="r1"/></Wrap></Body>)");

  // Here the answer element is a direct child, so only its text is returned, and reading that text
  // must give what GetMessage would read, nested response included.
  client_.answer = R"(<FK.TV.GetMessageResponse xmlns="urn:t" request-id="r1"><SubmitClaimResponse.v4 request-id="q1">)"
                   R"(<claim-status>A</claim-status></SubmitClaimResponse.v4></FK.TV.GetMessageResponse>)";
  text = port->GetMessageText(SampleMessage<GetMessageRequest>());
  const auto answer = ReadMessageText<GetMessageResponse>(text);
  EXPECT_EQ(answer.requestId, "r1");
  ASSERT_TRUE(answer.submitClaimResponseV4.has_value());
  EXPECT_EQ(answer.submitClaimResponseV4->requestId, "q1");
  // GetMessageText used the GetMessage table entry.
  EXPECT_EQ(client_.sent.back().operation, "FK_TV_GetMessage");
}

TEST(StandaloneElementTextTest, DeclaresTheInheritedPrefixesOnTheElement) {
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(R"(<e:Envelope xmlns:e="urn:e" xmlns:t="urn:t"><e:Body>)"
                                   R"(<t:A xmlns:t="urn:own" x="1"><t:b>2</t:b></t:A></e:Body></e:Envelope>)"));
  // Envelope, then Body, then A.
  const pugi::xml_node element = document.first_child().first_child().first_child();
  // xmlns:e comes down from the envelope and is added although only t is used; t keeps the
  // element's own urn:own binding, not the envelope's urn:t.
  EXPECT_EQ(StandaloneElementText(element), R"(<t:A xmlns:t="urn:own" x="1" xmlns:e="urn:e"><t:b>2</t:b></t:A>)");
}

}  // namespace
}  // namespace vardbro::tanden
