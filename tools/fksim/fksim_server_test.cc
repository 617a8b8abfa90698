/*
 * Tests FksimServer end to end over real sockets. One test PKI is made for the whole suite, and
 * each test gets a server on free ports plus the Tanden port client, which speaks SOAP with the
 * clinic's certificate. The tests drive the service through the port or through raw HTTPS posts,
 * script it through the control interface (enqueue, answer, fault, delay), and read back what the
 * simulator logged from /control/received. Each test opens a process registry in its own temporary
 * folder before it starts the server.
 */
#include "fksim/fksim_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <sstream>

#include "fksim/answer_rules.h"
#include "fksim/every_operation.h"
#include "fksim/test_pki.h"
#include "fksim/tls_test_client.h"
#include "host/registry/settings.h"
#include "support/temp_dir.h"
#include "tanden/model/message_writer.h"
#include "tanden/port/tanden_port.h"
#include "util/text.h"

namespace vardbro::fksim {
namespace {

using namespace vardbro::tanden;
using fksim::testing::BodyOf;
using fksim::testing::FaultAnswer;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// kClinic is the clinic id in every request. kNoRequest is the id that a queue-empty answer
// carries.
const std::string kClinic = "4711";
const std::string kNoRequest = "00000000-0000-0000-0000-000000000000";

// Pads the number to the 12 digits of the last UUID group, so each test number gives a distinct
// id. For example, 7 gives "5e0c8a52-0000-4000-8000-000000000007".
std::string RequestId(int number) {
  std::string digits = std::to_string(number);
  return "5e0c8a52-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

template <class Request>
Request NewRequest(int number) {
  return fksim::testing::ClinicRequest<Request>(RequestId(number), kClinic);
}

// The FK.TV.ErrorResponse of a fault document.
ErrorResponse FaultDetail(const std::string& document) {
  // The first child of the Body is the Fault, and its Detail holds the ErrorResponse that is read
  // back as a model type.
  pugi::xml_document fault;
  EXPECT_TRUE(fault.load_string(document.c_str()));
  const pugi::xml_node detail = BodyOf(fault).first_child().child("SOAP-ENV:Detail");
  return ReadMessageElement<ErrorResponse>(detail);
}

// The serial as openssl prints it, from the least-significant-first text.
std::string MostSignificantFirst(const std::string& serial) {
  std::string text;
  // Reverses the order of the two-character pairs. For "0A1B2C", i runs 6, 4, 2 and takes "2C",
  // "1B", "0A", giving "2C1B0A".
  for (std::size_t i = serial.size(); i >= 2; i -= 2) text += serial.substr(i - 2, 2);
  return text;
}

class FksimServerTest : public ::testing::Test {
 protected:
  // The PKI is made once and shared through static pointers, because the tests only read it.
  // TearDownTestSuite deletes it after the last test.
  static void SetUpTestSuite() {
    pkiDir = new vardbro::testing::TempDir();
    pki = new TestPki(MakeTestPki(pkiDir->Path() / "pki", "hemligt"));
  }
  static void TearDownTestSuite() {
    delete pki;
    delete pkiDir;
  }

  // Start must run before SoapPort is read, because with port 0 the port is only known after
  // binding.
  void SetUp() override {
    OpenProcessRegistry(dir_ / "vardbro.reg");
    ServerSettings settings;
    settings.port = 0;
    settings.controlPort = 0;
    settings.certificate = pki->serverCertificate;
    settings.privateKey = pki->serverKey;
    settings.clientCa = pki->caCertificate;
    server_ = std::make_unique<FksimServer>(simulator_, settings);
    server_->Start();
    soapClient_ = std::make_unique<fksim::testing::SimulatorSoapClient>(*pki, server_->SoapPort());
    port_ = OpenTandenPort(*soapClient_);
  }

  // Opens a fresh clinic-certificate client for each call, which lets a test send any body and
  // content type past the port's own serializer.
  httplib::Result Post(const std::string& body, const std::string& contentType) {
    return fksim::testing::ClinicClient(*pki, server_->SoapPort())->Post("/ws", body, contentType);
  }

  // Most control commands are carried by the query string alone, so the body defaults to empty.
  httplib::Result Control(const std::string& path, const std::string& body = "") {
    httplib::Client control("127.0.0.1", server_->ControlPort());
    return control.Post(path.c_str(), body, "application/xml");
  }

  // A failed request or an unparseable answer fails the test and leaves the returned document
  // empty.
  pugi::xml_document Received() {
    httplib::Client control("127.0.0.1", server_->ControlPort());
    const httplib::Result result = control.Get("/control/received");
    pugi::xml_document document;
    EXPECT_TRUE(result && document.load_string(result->body.c_str()));
    return document;
  }

  GetMessageResponse GetMessage(int number, const std::string& clinic = kClinic) {
    auto request = NewRequest<GetMessageRequest>(number);
    // Overriding clinicId lets a test read another clinic's queue.
    request.clinicId = Decimal(clinic);
    return port_->GetMessage(request);
  }

  // Members are destroyed in reverse order. server_, declared after simulator_ and log_, goes
  // first, so the Stop in its destructor can still reach the simulator, and the simulator can
  // still write to log_.
  static vardbro::testing::TempDir* pkiDir;
  static TestPki* pki;
  vardbro::testing::TempDir dir_;
  std::ostringstream log_;
  Simulator simulator_{TandenHosts{}, log_};
  std::unique_ptr<FksimServer> server_;
  std::unique_ptr<fksim::testing::SimulatorSoapClient> soapClient_;
  std::unique_ptr<TandenPortType> port_;
};

vardbro::testing::TempDir* FksimServerTest::pkiDir = nullptr;
TestPki* FksimServerTest::pki = nullptr;

TEST_F(FksimServerTest, OnlyClientsWithACertificateOfTheClientCaGetIn) {
  // This client trusts the CA but presents no certificate, so the handshake fails and the Result
  // is false.
  httplib::SSLClient anonymous("localhost", server_->SoapPort());
  anonymous.set_ca_cert_path(pki->caCertificate.c_str());
  anonymous.enable_server_certificate_verification(true);
  EXPECT_FALSE(anonymous.Post("/ws", "<x/>", "application/soap+xml; charset=utf-8"));

  // A certificate from a second, unrelated CA is refused just like none at all.
  const TestPki stranger = MakeTestPki(dir_ / "other", "x");
  httplib::SSLClient foreign("localhost", server_->SoapPort(), stranger.clientCertificate.string(),
                             stranger.clientKey.string());
  foreign.set_ca_cert_path(pki->caCertificate.c_str());
  foreign.enable_server_certificate_verification(true);
  EXPECT_FALSE(foreign.Post("/ws", "<x/>", "application/soap+xml; charset=utf-8"));

  // The clinic's own certificate still gets an answer, which shows the refusals above came from
  // the certificates.
  EXPECT_EQ(port_->TestConnectivity(NewRequest<TestConnectivityRequest>(1)).requestId, RequestId(1));
}

TEST_F(FksimServerTest, EveryOperationAnswersAndGetMessageDrainsTheClinicsQueue) {
  int number = 0;
  std::vector<std::string> queued;
  for (const fksim::testing::OperationCall& call :
       fksim::testing::CallEveryOperation(*port_, kClinic, [&] { return RequestId(++number); })) {
    EXPECT_EQ(call.answerRequestId, call.requestId);
    if (call.queuesAnswer) queued.push_back(call.requestId);
  }

  EXPECT_TRUE(GetMessage(100, "1").queueEmptyResponse) << "another clinic's queue is empty";
  std::vector<std::string> delivered;
  // The loop stops at the first queue-empty answer. The bound of 20 keeps a queue that never
  // empties from hanging the test.
  for (int fetch = 0; fetch < 20; ++fetch) {
    const GetMessageResponse answer = GetMessage(200 + fetch);
    EXPECT_EQ(answer.requestId, RequestId(200 + fetch));
    if (answer.queueEmptyResponse) {
      EXPECT_EQ(answer.queueEmptyResponse->requestId, kNoRequest);
      break;
    }
    // The fetched order must equal the order of queueing, first in first out.
    delivered.push_back(fksim::QueuedRequestId(answer));
  }
  EXPECT_THAT(delivered, ElementsAreArray(queued));

  const pugi::xml_document received = Received();
  std::vector<std::string> operations;
  for (const pugi::xml_node request : received.child("received").children("request")) {
    operations.push_back(request.attribute("operation").value());
    EXPECT_EQ(request.attribute("client-serial").value(), MostSignificantFirst(pki->clientSerial));
    EXPECT_THAT(request.attribute("client-subject").value(), HasSubstr("Testkliniken AB"));
    EXPECT_THAT(request.attribute("outcome").value(), ::testing::Not(HasSubstr("fault")));
  }
  const std::vector<std::string> expected = fksim::testing::EveryOperationSent();
  // The log also holds the GetMessage fetches made above, so it is cut to the expected length
  // before comparing. A shorter log still fails on size.
  operations.resize(std::min(operations.size(), expected.size()));
  EXPECT_THAT(operations, ElementsAreArray(expected));
}

TEST_F(FksimServerTest, EnqueuedAnswersComeFirstInFirstOutAndByRequest) {
  // The request-id attribute holds a placeholder. An enqueued element without the attribute is
  // refused with 400 at the end of this test.
  const std::string slot =
      R"(<PaymentSpecificationResponse.v2 request-id="{request-id}"><clinic-id>4711</clinic-id>)"
      R"(<payment-id>P1</payment-id><total-amount>100.00</total-amount>)"
      R"(<issue-date>2025-01-31</issue-date><reimbursed-claim><claim-id>7</claim-id>)"
      R"(<claim-amount>100.00</claim-amount></reimbursed-claim></PaymentSpecificationResponse.v2>)";
  ASSERT_EQ(Control("/control/enqueue?clinic=" + kClinic, slot)->status, 200);
  auto submit = NewRequest<SubmitClaimRequestV3>(1);
  port_->SubmitClaimV3(submit);

  auto byRequest = NewRequest<GetMessageRequest>(2);
  // messageRequestId fetches the submission's own answer ahead of the enqueued payment. After
  // that, plain fetches give the payment and then the empty queue.
  byRequest.messageRequestId = RequestId(1);
  const auto answerToSubmission = port_->GetMessage(byRequest);
  ASSERT_TRUE(answerToSubmission.submitClaimResponseV3);
  EXPECT_EQ(answerToSubmission.submitClaimResponseV3->requestId, RequestId(1));

  const auto payment = GetMessage(3);
  ASSERT_TRUE(payment.paymentSpecificationResponseV2);
  EXPECT_EQ(payment.paymentSpecificationResponseV2->paymentId, "P1");
  EXPECT_TRUE(GetMessage(4).queueEmptyResponse);

  const httplib::Result refused = Control("/control/enqueue?clinic=" + kClinic, "<PaymentSpecificationResponse.v2/>");
  EXPECT_EQ(refused->status, 400);
  EXPECT_THAT(refused->body, HasSubstr("request-id"));
}

TEST_F(FksimServerTest, AScriptedFaultComesBackAsAnErrorResponse) {
  // The query values are percent-encoded. The decoded reason must appear as the SOAP Text, and
  // code, text and details must land in the ErrorResponse.
  ASSERT_EQ(Control("/control/"
                    "fault?operation=FK.TV.SubmitClaim.v3&code=1234&text="
                    "Felaktigt%20personnummer"
                    "&details=rad%202&reason=Avvisad")
                ->status,
            200);
  const auto request = NewRequest<SubmitClaimRequestV3>(1);
  try {
    port_->SubmitClaimV3(request);
    ADD_FAILURE() << "no fault";
  } catch (const FaultAnswer& fault) {
    EXPECT_THAT(fault.text, HasSubstr("<SOAP-ENV:Text xml:lang=\"sv\">Avvisad</SOAP-ENV:Text>"));
    const ErrorResponse detail = FaultDetail(fault.text);
    EXPECT_EQ(detail.requestId, request.requestId);
    ASSERT_EQ(detail.error.size(), 1u);
    EXPECT_EQ(detail.error[0].errorCode, "1234");
    EXPECT_EQ(detail.error[0].errorText, "Felaktigt personnummer");
    EXPECT_EQ(detail.error[0].errorDetails, "rad 2");
  }
  // The same request now succeeds, so a scripted fault is served only once.
  EXPECT_EQ(port_->SubmitClaimV3(request).requestId, request.requestId) << "the fault served once";
  // An unknown operation is refused with 400, and so is a fault without an error code.
  EXPECT_EQ(Control("/control/fault?operation=FK.TV.Nothing&code=1")->status, 400);
  EXPECT_EQ(Control("/control/fault?operation=FK.TV.GetMessage")->status, 400) << "no error code";
}

TEST_F(FksimServerTest, AScriptedAnswerReplacesTheRulesAnswerOrTheQueuedOne) {
  // A scripted ValidateClaim answer replaces the direct answer. A scripted SubmitClaim.v4 answer
  // replaces the one that GetMessage later fetches from the queue.
  ASSERT_EQ(Control("/control/answer?operation=FK.TV.ValidateClaim.v4",
                    R"(<FK.TV.ValidateClaimResponse.v4 request-id="{request-id}"><pre-assessment-flag>true)"
                    R"(</pre-assessment-flag><claim-status>D</claim-status></FK.TV.ValidateClaimResponse.v4>)")
                ->status,
            200);
  ASSERT_EQ(Control("/control/answer?operation=FK.TV.SubmitClaim.v4",
                    R"(<SubmitClaimResponse.v4 request-id="{request-id}"><claim-status>M</claim-status>)"
                    R"(</SubmitClaimResponse.v4>)")
                ->status,
            200);
  const auto validation = port_->ValidateClaimV4(NewRequest<ValidateClaimRequestV4>(1));
  EXPECT_EQ(validation.requestId, RequestId(1));
  EXPECT_EQ(validation.claimStatus, ValidateClaimStatusType::D);
  EXPECT_TRUE(validation.preAssessmentFlag);

  port_->SubmitClaimV4(NewRequest<SubmitClaimRequestV4>(2));
  const auto queued = GetMessage(3);
  ASSERT_TRUE(queued.submitClaimResponseV4);
  EXPECT_EQ(queued.submitClaimResponseV4->requestId, RequestId(2));
  EXPECT_EQ(queued.submitClaimResponseV4->claimStatus, ClaimStatusType::M);
  EXPECT_TRUE(GetMessage(4).queueEmptyResponse);

  const httplib::Result refused =
      Control("/control/answer?operation=FK.TV.ValidateClaim.v4", "<FK.TV.ValidateClaimResponse.v4/>");
  EXPECT_EQ(refused->status, 400);
  EXPECT_THAT(refused->body, HasSubstr("not a valid answer element"));
}

TEST_F(FksimServerTest, InvalidRequestsGetAFault) {
  const std::string ns = simulator_.TypesNamespace();
  const std::string action = "https://tanden.forsakringskassan.se/ws/TestConnectivity";
  const std::string element =
      "<FK.TV.TestConnectivityRequest xmlns=\"" + ns + "\" request-id=\"r1\" vendor-name=\"v\" user-id=\"u\"/>";
  const auto envelope = [](const std::string& content, std::string_view soapNamespace = kSoap12Namespace) {
    return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + std::string(soapNamespace) +
           "\"><SOAP-ENV:Body>" + content + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  };
  // A valid message gets 200 first, so each case below differs from an accepted request in one
  // thing only.
  ASSERT_EQ(Post(envelope(element), fksim::testing::SoapContentType(action))->status, 200);

  // Each case breaks one thing. `problem` is a phrase expected in the fault's error text or
  // details, and the error code is always 400.
  const struct {
    std::string body;
    std::string contentType;
    const char* problem;
  } cases[] = {
      {envelope(element), fksim::testing::SoapContentType(action + "x"), "is not that of FK.TV.TestConnectivity"},
      {envelope(element), "application/soap+xml; charset=utf-8", "carries no action"},
      {envelope(element), "text/xml; charset=utf-8", "neither application/soap+xml"},
      {envelope(element), "application/soap+xml; charset=iso-8859-1;action=\"" + action + "\"", "not utf-8"},
      {ReplaceAll(envelope(element), "</SOAP-ENV:Body>", ""), fksim::testing::SoapContentType(action),
       "not well-formed"},
      {envelope(element, kSoap11Namespace), fksim::testing::SoapContentType(action), "not that of SOAP 1.2"},
      {envelope(ReplaceAll(element, " user-id=\"u\"", "")), fksim::testing::SoapContentType(action), "schema"},
      {envelope(ReplaceAll(element, ns, "urn:other")), fksim::testing::SoapContentType(action), "namespace"},
      {envelope(ReplaceAll(element, "TestConnectivityRequest", "Nothing")), fksim::testing::SoapContentType(action),
       "no operation"},
      {envelope(element + element), fksim::testing::SoapContentType(action), "holds 2 elements"},
  };
  for (const auto& c : cases) {
    const httplib::Result result = Post(c.body, c.contentType);
    ASSERT_TRUE(result) << c.problem;
    EXPECT_EQ(result->status, 500) << c.problem;
    const ErrorResponse detail = FaultDetail(result->body);
    ASSERT_EQ(detail.error.size(), 1u) << result->body;
    EXPECT_EQ(detail.error[0].errorCode, "400");
    // The phrase may sit in either field, so the two are searched together.
    EXPECT_THAT(detail.error[0].errorText + detail.error[0].errorDetails.value_or(""), HasSubstr(c.problem))
        << result->body;
  }
  const pugi::xml_document received = Received();
  // The last logged request must record the fault as its outcome.
  EXPECT_THAT(received.child("received").last_child().attribute("outcome").value(), HasSubstr("fault: "));
}

// The attachment form as the clinic sends it: the envelope in a root part
// that refers to the file's part by Content-ID.
struct AttachmentMessage {
  std::string contentType;
  std::string body;
};

// Builds a multipart/related XOP message with a SOAP 1.1 envelope. The file part has Content-ID
// <1234567890>, and `reference` sets the cid that the Include points to, so any other value leaves
// the reference dangling.
AttachmentMessage Attachment(const std::string& ns, const std::string& bytes, const std::string& reference) {
  const std::string boundary = "uuid:6a803542-bf7d-41ff-b8a6-65f80185ab60+id=1";
  const std::string root = "http://tempuri.org/0";
  AttachmentMessage message;
  message.contentType = "multipart/related; type=\"application/xop+xml\"; start=\"<" + root +
                        ">\"; start-info=\"text/xml\"; boundary=\"" + boundary + "\"";
  message.body = "--" + boundary +
                 "\r\nContent-Type: application/xop+xml; charset=UTF-8; "
                 "type=\"text/xml\"\r\n" +
                 "Content-Transfer-Encoding: 8bit\r\nContent-ID: <" + root + ">\r\n\r\n" +
                 "<soapenv:Envelope "
                 "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"\r\n" +
                 " xmlns:tan=\"" + ns + "\"\r\n xmlns:xm=\"http://www.w3.org/2005/05/xmlmime\">" +
                 "<soapenv:Header/><soapenv:Body><tan:FK.TV.SendAttachmentRequest.v2 "
                 "request-id=\"a1\" " +
                 "vendor-name=\"v\" "
                 "user-id=\"u\"><tan:external-id>E1</tan:external-id><tan:clinic-id>4711" +
                 "</tan:clinic-id><tan:transaction-id>77</"
                 "tan:transaction-id><tan:end-flag>true</tan:end-flag>" +
                 "<tan:filename>rtg.jpg</tan:filename><tan:content "
                 "xm:contentType=\"application/octet-stream\">" +
                 "<inc:Include href=\"cid:" + reference +
                 "\" xmlns:inc=\"http://www.w3.org/2004/08/xop/include\"/></tan:content>" +
                 "</tan:FK.TV.SendAttachmentRequest.v2></soapenv:Body></"
                 "soapenv:Envelope>\r\n" +
                 "--" + boundary + "\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n" +
                 "Content-ID: <1234567890>\r\n\r\n" + bytes + "\r\n--" + boundary + "--";
  return message;
}

TEST_F(FksimServerTest, TheAttachmentFormIsUnpackedAndChecked) {
  // The bytes hold a zero byte, high bytes, CRLFs and a line that starts like the boundary but is
  // not it. Only the full boundary may split the parts, and the bytes must come back unchanged.
  // Taking sizeof minus 1 drops the literal's terminator, and the length-taking constructor keeps
  // the embedded zero.
  constexpr char kFile[] = "\x00\xff\xd8\r\n--uuid:6a80 not the boundary\r\n\r\nslut";
  const std::string bytes(kFile, sizeof kFile - 1);
  const AttachmentMessage message = Attachment(simulator_.TypesNamespace(), bytes, "1234567890");
  const httplib::Result result = Post(message.body, message.contentType);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200) << result->body;
  EXPECT_THAT(result->body, HasSubstr("FK.TV.ReceiptResponse"));
  // The answer follows the request's form: text/xml instead of application/soap+xml.
  EXPECT_THAT(result->get_header_value("Content-Type"), HasSubstr("text/xml"));

  const pugi::xml_document received = Received();
  const pugi::xml_node request = received.child("received").child("request");
  EXPECT_STREQ(request.attribute("attachment-form").value(), "true");
  // attachment-bytes must equal the sent size, so the parser added and lost nothing.
  EXPECT_EQ(request.attribute("attachment-bytes").as_ullong(), bytes.size());
  const auto read = ReadMessageText<SendAttachmentRequestV2>(request.child("message").text().get());
  EXPECT_EQ(read.content.text.data, bytes);
  EXPECT_EQ(read.content.contentType, "application/octet-stream");
  // The receipt is the immediate answer, and the SendAttachment answer itself waits in the
  // clinic's queue.
  EXPECT_TRUE(GetMessage(1).sendAttachmentResponseV2);

  const AttachmentMessage dangling = Attachment(simulator_.TypesNamespace(), bytes, "999");
  const httplib::Result refused = Post(dangling.body, dangling.contentType);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 500);
  EXPECT_THAT(FaultDetail(refused->body).error.at(0).errorText, HasSubstr("<999>"));
  // Cutting the last two characters removes the closing "--" of the final boundary.
  const AttachmentMessage truncated{message.contentType, message.body.substr(0, message.body.size() - 2)};
  EXPECT_THAT(Post(truncated.body, truncated.contentType)->body, HasSubstr("does not end with"));
}

TEST_F(FksimServerTest, AScriptedDelayHoldsTheAnswerBackUntilTheServerStops) {
  // 600 seconds is far beyond the client's one-second read timeout. A negative delay is refused
  // with 400.
  ASSERT_EQ(Control("/control/delay?operation=FK.TV.GetMessage&seconds=600")->status, 200);
  EXPECT_EQ(Control("/control/delay?seconds=-1")->status, 400);
  auto client = fksim::testing::ClinicClient(*pki, server_->SoapPort());
  client->set_read_timeout(1, 0);
  pugi::xml_document request;
  pugi::xml_node body = request.append_child("Body");
  // The request is written by hand and posted with a one-second timeout, so the test does not wait
  // the full delay.
  WriteMessageElement(body, NewRequest<GetMessageRequest>(1), simulator_.TypesNamespace());
  std::ostringstream element;
  body.first_child().print(element, "", pugi::format_raw);
  const std::string envelope = "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + std::string(kSoap12Namespace) +
                               "\"><SOAP-ENV:Body>" + element.str() + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  const httplib::Result waited = client->Post(
      "/ws", envelope, fksim::testing::SoapContentType("https://tanden.forsakringskassan.se/ws/GetMessage"));
  EXPECT_FALSE(waited) << "answered despite the delay";

  // Stop runs on another thread, so a Stop held by the delay shows up as a timeout. It must end
  // the 600-second delay well within a minute.
  auto stopped = std::async(std::launch::async, [this] { server_->Stop(); });
  EXPECT_EQ(stopped.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the delay kept the server";
}

}  // namespace
}  // namespace vardbro::fksim
