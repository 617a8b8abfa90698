/*
 * Tests the SOAP client built on a data module party end to end against a recording TLS server.
 * They cover the envelope and content type sent, the certificate chosen and cached, TLS session
 * resumption, the expiry reminder, clearing the journal row on an answer, faults, HTTP errors,
 * timeouts, multipart attachments and endpoint choice. The fixture installs a clinic certificate
 * in the MY store and the server's authority in ROOT under the harness directory. One transport is
 * shared by a test's exchanges unless the test builds its own from altered settings.
 */
#include "operations/exchange/data_module_party.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "command/certificate_password.h"
#include "host/registry/settings.h"
#include "support/data_module_harness.h"
#include "support/exchange_harness.h"
#include "support/gate.h"
#include "support/recording_soap_server.h"
#include "tanden/port/tanden_port.h"
#include "tanden/transport/remote_fault.h"
#include "tanden/transport/transport_errors.h"
#include "util/base64.h"
#include "util/encoding.h"

namespace vardbro {
namespace {

using std::chrono::hours;
using testing::RecordingSoapServer;
using testing::TestDatabase;
using testing::WriteFile;

// Test endpoint and namespace; the client puts the action into the content type, not into a
// SOAPAction header.
constexpr const char* kAction = "https://fk.example/ws/GetMessage";
constexpr const char* kTypes = "urn:fk-test";
const std::string kGetMessage = std::string("<FK.TV.GetMessageRequest xmlns=\"") + kTypes +
                                "\" request-id=\"5e0c3a9b-0000-4000-8000-000000000001\"><clinic-id>42</clinic-id>"
                                "</FK.TV.GetMessageRequest>";
// Ten bytes including CR, LF and a NUL, so the attachment tests show binary content passing
// unchanged; the length argument keeps the NUL inside the string.
const std::string kFile("\xFF\xD8\xFF\xE0\r\n\0JFIF", 10);

// The raw request a SendAttachment2 exchange carries, with the file Base64-encoded inside the XML;
// the client must lift it out into a MIME part of its own.
std::string AttachmentRequest() {
  return std::string("<FK.TV.SendAttachmentRequest.v2 xmlns=\"") + kTypes +
         "\" request-id=\"5e0c3a9b-0000-4000-8000-000000000002\" vendor-name=\"Norvida\" user-id=\"196001011234\">"
         "<external-id>1</external-id><clinic-id>42</clinic-id><transaction-id>7</transaction-id>"
         "<end-flag>true</end-flag><filename>bild.jpg</filename><content>" +
         Base64Encode(kFile) + "</content></FK.TV.SendAttachmentRequest.v2>";
}

using testing::Gate;

// A data module and the values of an exchange on it, as an exchange that
// owns them both holds them.
struct ModuleExchange {
  std::unique_ptr<DataModule> dm;
  ExchangeValues values;
};

TandenSoapClient SoapClientOf(ModuleExchange& exchange, TandenTransport& transport) {
  return DataModuleSoapClient(*exchange.dm, exchange.values, transport);
}

class DataModulePartyTest : public testing::UpgradedDatabaseSuite {
 protected:
  DataModulePartyTest() {
    // The clinic's certificate in the user's own store, serial bytes 01 02 A0.
    InstallInStore("MY", "klinik.p12", Issue("Klinik MY", "\xA0\x02\x01").Pkcs12(""));
    InstallInStore("ROOT", "fk.pem", server_.ServerAuthority().CertificatePem());
  }
  // Opening the gate in the destructor body releases a server handler still blocked in the timeout
  // test before the members, the server among them, are destroyed.
  ~DataModulePartyTest() override { gate_.Open(); }

  // `days` sets notAfter from the harness clock; the default 400 keeps certificates clear of the
  // expiry reminder, while 20 in the reminder test triggers it.
  testing::TestCertificate Issue(const std::string& name, const std::string& serialDer, int days = 400) {
    return server_.ClinicAuthority().Issue(testing::CertificateRequest{
        .commonName = name, .serialDer = serialDer, .notAfter = harness_.Clock().Now() + hours(24 * days)});
  }
  void InstallInStore(const std::string& store, const std::string& file, const std::string& contents) {
    std::filesystem::create_directories(harness_.directory / "certs" / store);
    WriteFile(harness_.directory / "certs" / store / file, contents);
  }
  TransportSettings Settings() const { return server_.SettingsTrustingIt(harness_.directory.Path()); }
  // Clinic certificate passwords are decoded with the same cipher the tests encrypt them with.
  std::unique_ptr<TandenTransport> Transport(const TransportSettings& settings) {
    return std::make_unique<TandenTransport>(
        settings, [this](std::string_view passwd) { return DecodeCertificatePassword(cipher_, passwd); },
        harness_.Reporting());
  }
  // A data module serving the clinic, the exchange's serial set as the
  // organisation's registry entry would set it.
  std::unique_ptr<ModuleExchange> Module(const std::string& serial = "0102a0") {
    return std::make_unique<ModuleExchange>(harness_.Module(), ExchangeValues{.certificateSerial = serial});
  }
  std::unique_ptr<ModuleExchange> Connected(const std::string& serial = "0102a0") {
    return std::make_unique<ModuleExchange>(harness_.Connected(*sharedDatabase),
                                            ExchangeValues{.certificateSerial = serial});
  }
  bool Logged(const std::string& prefix, const std::string& text) const {
    return harness_.Log(prefix).find(text) != std::string::npos;
  }
  size_t Occurrences(const std::string& prefix, const std::string& text) const {
    const std::string log = harness_.Log(prefix);
    size_t count = 0;
    // Restarting one character past each match also counts overlapping occurrences.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  // Declared first so it is destroyed last, after the server whose handlers may wait on it.
  Gate gate_;
  testing::ExchangeHarness harness_;
  CommandCipher cipher_{DefaultCommandKey()};
  RecordingSoapServer server_;
  // Initialised after server_ and cipher_, which its Settings() and its decoder use, so this order
  // of declarations is required.
  std::unique_ptr<TandenTransport> transport_ = Transport(Settings());
};

TEST_F(DataModulePartyTest, SendsTheEnvelopeWithTheCertificateOfTheSerialAndReturnsTheAnswerElement) {
  auto module = Module();
  TandenSoapClient client = SoapClientOf(*module, *transport_);
  // The returned text is the element inside the body, keeping the env namespace declaration it
  // inherited from the envelope.
  EXPECT_EQ(client.Execute(kAction, kGetMessage),
            "<FK.TV.ReceiptResponse xmlns=\"urn:fk-test\" request-id=\"1\" "
            "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"/>");

  ASSERT_EQ(server_.Received().size(), 1u);
  const RecordingSoapServer::Request received = server_.Received().at(0);
  // The action travels only as a content type parameter, as SOAP 1.2 does, and no SOAPAction
  // header is sent.
  EXPECT_EQ(received.contentType, "application/soap+xml; charset=utf-8;action=\"https://fk.example/ws/GetMessage\"");
  EXPECT_FALSE(received.hasSoapActionHeader);
  EXPECT_EQ(received.body,
            "<?xml version=\"1.0\"?>\r\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/"
            "soap-envelope\"><SOAP-ENV:Body>" +
                kGetMessage + "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
  // The server sees the MY store's certificate, found there by the exchange's serial.
  EXPECT_EQ(received.clientCommonName, "Klinik MY");

  EXPECT_TRUE(Logged("XML_BeforeExecute_", "<FK.TV.GetMessageRequest"));
  EXPECT_TRUE(Logged("XML_AfterExecute_", "FK.TV.ReceiptResponse"));
  // A 400-day certificate is far from its end, so no reminder is kept on the exchange.
  EXPECT_FALSE(module->values.certificateExpiry.almostAtEnd);
}

TEST_F(DataModulePartyTest, PortOperationsTravelThroughTheClient) {
  // The answer uses a prefixed fk namespace, and the port must still read its request-id.
  server_.SetAnswer([](const httplib::Request&, httplib::Response& response) {
    response.set_content(
        "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:fk=\"http://www.forsakringskassan.se/SHS/xsd/tanden\"><env:Body>"
        "<fk:FK.TV.TestConnectivityResponse request-id=\"5e0c3a9b-0000-4000-8000-0000000000ff\"/>"
        "</env:Body></env:Envelope>",
        "application/soap+xml");
  });
  auto module = Module();
  TandenSoapClient client = SoapClientOf(*module, *transport_);
  const auto port = tanden::OpenTandenPort(client);
  tanden::TestConnectivityRequest request;
  request.requestId = "5e0c3a9b-0000-4000-8000-000000000003";
  request.vendorName = "Norvida";
  request.userId = "191212121212";
  EXPECT_EQ(port->TestConnectivity(request).requestId, "5e0c3a9b-0000-4000-8000-0000000000ff");

  const RecordingSoapServer::Request received = server_.Received().at(0);
  // The port supplies its own action URL and the real namespace for its typed request.
  EXPECT_EQ(received.contentType,
            "application/soap+xml; charset=utf-8;action=\"https://tanden.forsakringskassan.se/ws/TestConnectivity\"");
  EXPECT_NE(received.body.find("<SOAP-ENV:Body><FK.TV.TestConnectivityRequest "
                               "xmlns=\"http://www.forsakringskassan.se/SHS/xsd/tanden\" "
                               "request-id=\"5e0c3a9b-0000-4000-8000-000000000003\""),
            std::string::npos)
      << received.body;
}

TEST_F(DataModulePartyTest, PortAttachmentLeavesInTheMultipartForm) {
  auto module = Module();
  TandenSoapClient client = SoapClientOf(*module, *transport_);
  tanden::SendAttachmentRequestV2 request;
  request.requestId = "5e0c3a9b-0000-4000-8000-000000000004";
  request.vendorName = "Norvida";
  request.userId = "191212121212";
  request.externalId = "12";
  request.clinicId = tanden::Decimal("42");
  request.transactionId = tanden::Decimal("1");
  request.endFlag = true;
  request.filename = "bild.jpg";
  request.content.text.data = kFile;
  request.content.contentType = "image/jpeg";
  tanden::OpenTandenPort(client)->SendAttachmentV2(request);

  const RecordingSoapServer::Request received = server_.Received().at(0);
  // A typed attachment from the port also leaves as multipart: in the XML the content becomes an
  // XOP Include pointing at a content ID, and the raw bytes follow in their own part under that
  // ID.
  EXPECT_TRUE(received.contentType.starts_with("multipart/related;"));
  EXPECT_NE(received.body.find("<tan:filename>bild.jpg</tan:filename><tan:content xm:contentType=\"application/"
                               "octet-stream\"><inc:Include href=\"cid:1234567890\""),
            std::string::npos)
      << received.body;
  EXPECT_NE(received.body.find("Content-ID: <1234567890>\r\n\r\n" + kFile + "\r\n"), std::string::npos);
}

TEST_F(DataModulePartyTest, ActionMayBeEmpty) {
  auto module = Module();
  SoapClientOf(*module, *transport_).Execute("", kGetMessage);
  // An empty action still gives an action parameter, with empty quotes.
  EXPECT_EQ(server_.Received().at(0).contentType, "application/soap+xml; charset=utf-8;action=\"\"");
}

TEST_F(DataModulePartyTest, CertificateFoundOnceIsTakenFromTheCacheByItsSerialText) {
  auto first = Module();
  SoapClientOf(*first, *transport_).Execute(kAction, kGetMessage);
  // With the MY store gone, the second exchange can only get its certificate from the cache.
  std::filesystem::remove_all(harness_.directory / "certs" / "MY");
  auto second = Module();
  SoapClientOf(*second, *transport_).Execute(kAction, kGetMessage);
  EXPECT_EQ(server_.Received().at(1).clientCommonName, "Klinik MY");
  // The cache knows the serial only as it was written.
  auto otherCase = Module("0102A0");
  // Uppercase 0102A0 misses the cache, and no store holds the file any longer, so the certificate
  // choice fails.
  EXPECT_THROW(SoapClientOf(*otherCase, *transport_).Execute(kAction, kGetMessage), CertificateError);
}

TEST_F(DataModulePartyTest, TlsSessionIsResumedOnlyWithTheCertificateItWasMadeWith) {
  InstallInStore("CA", "annan.pem", Issue("Klinik annan", "\x44").Pem());
  // Each call uses a new module and client, so any resumption comes from the sessions the
  // transport keeps.
  const auto exchange = [&](TandenTransport& transport, const std::string& serial) {
    auto module = Module(serial);
    SoapClientOf(*module, transport).Execute(kAction, kGetMessage);
    return server_.Received().back();
  };
  // The first handshake is full, and the second one with the same certificate resumes.
  EXPECT_FALSE(exchange(*transport_, "0102a0").resumedSession);
  const RecordingSoapServer::Request again = exchange(*transport_, "0102a0");
  EXPECT_TRUE(again.resumedSession);
  EXPECT_EQ(again.clientCommonName, "Klinik MY");

  // A session made with the MY certificate must not be resumed for serial 44, whose certificate is
  // in CA; that certificate then gets sessions of its own.
  const RecordingSoapServer::Request other = exchange(*transport_, "44");
  EXPECT_FALSE(other.resumedSession) << "another clinic's session is never resumed";
  EXPECT_EQ(other.clientCommonName, "Klinik annan");
  EXPECT_TRUE(exchange(*transport_, "44").resumedSession);

  // With resumption switched off, every handshake is full, even for a repeated certificate.
  TransportSettings settings = Settings();
  settings.resumeTlsSessions = false;
  const auto fullHandshakes = Transport(settings);
  EXPECT_FALSE(exchange(*fullHandshakes, "0102a0").resumedSession);
  EXPECT_FALSE(exchange(*fullHandshakes, "0102a0").resumedSession);
}

TEST_F(DataModulePartyTest, ConcurrentExchangesShareTheSessionsOfTheirCertificate) {
  constexpr int kThreads = 6;
  constexpr int kExchanges = 4;
  std::vector<std::thread> threads;
  std::atomic<int> failures = 0;
  for (int thread = 0; thread < kThreads; ++thread) {
    // Six threads make four exchanges each on one transport; none may fail, every request must
    // carry the MY certificate, and at least one must resume a session.
    threads.emplace_back([&] {
      for (int exchange = 0; exchange < kExchanges; ++exchange) {
        try {
          auto module = Module();
          SoapClientOf(*module, *transport_).Execute(kAction, kGetMessage);
        } catch (const std::exception&) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(failures, 0);
  const std::vector<RecordingSoapServer::Request> received = server_.Received();
  ASSERT_EQ(received.size(), static_cast<size_t>(kThreads * kExchanges));
  int resumed = 0;
  for (const RecordingSoapServer::Request& request : received) {
    EXPECT_EQ(request.clientCommonName, "Klinik MY");
    resumed += request.resumedSession ? 1 : 0;
  }
  // Only more than zero is required, because how many resume depends on thread timing.
  EXPECT_GT(resumed, 0);
}

TEST_F(DataModulePartyTest, StoresAreSearchedInTheirOrder) {
  // Serial 44 exists both in CA and in SPC; CA comes first in the search order, so its certificate
  // is sent.
  InstallInStore("CA", "a-ca.pem", Issue("Klinik CA", "\x44").Pem());
  InstallInStore("SPC", "spc.pem", Issue("Klinik SPC", "\x44").Pem());
  auto module = Module("44");
  SoapClientOf(*module, *transport_).Execute(kAction, kGetMessage);
  EXPECT_EQ(server_.Received().at(0).clientCommonName, "Klinik CA");
}

TEST_F(DataModulePartyTest, CertificateThatCannotBeChosenFailsTheExchangeBeforeAnythingIsSent) {
  // A PEM with only the certificate has no private key, so serial 77 is found but cannot be sent.
  InstallInStore("MY", "utan-nyckel.pem", Issue("Klinik utan nyckel", "\x77").certificatePem);
  const struct {
    std::string serial;
    std::string reason;
  } cases[] = {
      {"FFEE", "No certificate found with serial FFEE!"},
      {"77", "The certificate with serial 77 has no private key in its store and cannot be sent!"},
  };
  for (const auto& [serial, reason] : cases) {
    auto module = Module(serial);
    try {
      SoapClientOf(*module, *transport_).Execute(kAction, kGetMessage);
      ADD_FAILURE() << serial << ": sent";
    } catch (const CertificateError& error) {
      EXPECT_EQ(std::string(error.what()), reason);
    }
    // Reported once: the server never got as far as asking for a certificate.
    EXPECT_EQ(Occurrences("GeneralError_", reason), 1u) << serial;
  }
  // Neither failure reached the server, and no answer was logged.
  EXPECT_TRUE(server_.Received().empty());
  EXPECT_EQ(harness_.Log("XML_AfterExecute_"), "");
}

TEST_F(DataModulePartyTest, CertificateAboutToEndIsRemindedOfOnItsExchange) {
  // A 20-day certificate is close enough to its end for the reminder.
  InstallInStore("MY", "slutar.p12", Issue("Klinik slutar", "\x55", 20).Pkcs12(""));
  auto module = Module("55");
  SoapClientOf(*module, *transport_).Execute(kAction, kGetMessage);
  EXPECT_TRUE(module->values.certificateExpiry.almostAtEnd);
  EXPECT_TRUE(Logged("Certificate_", "Certificate enddate: "));

  // Same certificate on the same day: the reminder already given for 55 keeps this exchange from
  // getting one.
  auto again = Module("55");
  SoapClientOf(*again, *transport_).Execute(kAction, kGetMessage);
  EXPECT_FALSE(again->values.certificateExpiry.almostAtEnd);

  auto unchecked = Module("55");
  unchecked->values.checksCertificateExpiry = false;
  // The CertifikatLogg entry of serial 55 is emptied, so only the exchange's switched-off check
  // can explain why no reminder is kept.
  WriteSetting("\\CertifikatLogg", "55", "");
  SoapClientOf(*unchecked, *transport_).Execute(kAction, kGetMessage);
  EXPECT_FALSE(unchecked->values.certificateExpiry.almostAtEnd);
}

TEST_F(DataModulePartyTest, AnswerClearsTheErrorOfItsJournalRowOnly) {
  // Two rows with errors; only the one whose FKLOPNR is the exchange's journal number may be
  // cleared.
  sharedDatabase->Execute(
      "DELETE FROM FK; INSERT INTO FK (FKLOPNR, MESSAGESTATUS) VALUES (5, 'ERROR: nätverket'), (6, 'ERROR: annat')");
  auto module = Connected();
  module->values.journalNumber = 5;
  SoapClientOf(*module, *transport_).Execute(kAction, kGetMessage);
  EXPECT_EQ(sharedDatabase->Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 5"), "");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 6"), "ERROR: annat");
  // The clearing transaction has ended and is not left open on database2.
  EXPECT_FALSE(module->dm->database2.InTransaction());

  module->values.journalNumber = 99;  // no such row: nothing happens
  SoapClientOf(*module, *transport_).Execute(kAction, kGetMessage);

  // 0 names no row (a GetMessage), even where a row numbered 0 exists.
  sharedDatabase->Execute("INSERT INTO FK (FKLOPNR, MESSAGESTATUS) VALUES (0, 'ERROR: nätverket')");
  module->values.journalNumber = 0;
  SoapClientOf(*module, *transport_).Execute(kAction, kGetMessage);
  EXPECT_EQ(sharedDatabase->Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 0"), "ERROR: nätverket");
}

TEST_F(DataModulePartyTest, JournalThatCannotBeWrittenIsReportedAndTheAnswerStillCounts) {
  auto module = Connected();
  module->values.journalNumber = 5;
  // Renaming FK away makes the clearing fail with a database error after the answer has come.
  sharedDatabase->Execute("ALTER TABLE FK RENAME TO FK_BORTA");
  std::string answer;
  try {
    answer = SoapClientOf(*module, *transport_).Execute(kAction, kGetMessage);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
  sharedDatabase->Execute("ALTER TABLE FK_BORTA RENAME TO FK");
  EXPECT_NE(answer.find("FK.TV.ReceiptResponse"), std::string::npos);
  // The error is reported, the answer is still returned, and no transaction is left open.
  EXPECT_TRUE(Logged("GeneralError_", "Error in HTTPRIO1AfterExecute: "));
  EXPECT_FALSE(module->dm->database2.InTransaction());
}

TEST_F(DataModulePartyTest, FaultIsRaisedAfterTheAnswerWasLoggedAndTheJournalRowCleared) {
  sharedDatabase->Execute(
      "DELETE FROM FK; INSERT INTO FK (FKLOPNR, MESSAGESTATUS) VALUES (8, 'ERROR: förra försöket')");
  // A 500 carrying a SOAP fault is still an answer from FK, so it is logged and the journal row is
  // cleared before the fault is raised as ERemotableException.
  server_.SetAnswer([](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_content(
        RecordingSoapServer::Envelope(
            "<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text xml:lang=\"sv\">"
            "Valideringsfel</env:Text></env:Reason><env:Detail><FK.TV.ErrorResponse xmlns=\"urn:fk-test\" "
            "request-id=\"1\"><error><error-code>17</error-code><error-text>Ogiltigt klinik-id</error-text>"
            "<error-details>42</error-details></error></FK.TV.ErrorResponse></env:Detail></env:Fault>"),
        "application/soap+xml; charset=utf-8");
  });
  auto module = Connected();
  module->values.journalNumber = 8;
  try {
    SoapClientOf(*module, *transport_).Execute(kAction, kGetMessage);
    FAIL() << "no fault raised";
  } catch (const ERemotableException& fault) {
    EXPECT_EQ(fault.Message(), "Valideringsfel");
    EXPECT_EQ(fault.FaultCode(), "env:Receiver");
    // FaultText builds the journal text from the ErrorResponse in the detail: its error text and
    // its details on lines separated by CR.
    EXPECT_EQ(FaultText(fault), "ERROR: Feltext: Ogiltigt klinik-id\rFeldetaljer: 42");
  }
  EXPECT_TRUE(Logged("XML_AfterExecute_", "Ogiltigt klinik-id"));
  EXPECT_EQ(sharedDatabase->Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 8"), "");
}

TEST_F(DataModulePartyTest, HttpErrorIsATransportErrorAndNoAnswer) {
  // A 503 with HTML is no SOAP answer: it raises a transport error and nothing is logged as the
  // answer.
  server_.SetAnswer([](const httplib::Request&, httplib::Response& response) {
    response.status = 503;
    response.set_content("<html>Underhåll</html>", "text/html");
  });
  auto module = Module();
  try {
    SoapClientOf(*module, *transport_).Execute(kAction, kGetMessage);
    FAIL() << "no error";
  } catch (const SoapTransportError& error) {
    EXPECT_EQ(std::string(error.what()), "FK answered with HTTP status 503");
  }
  EXPECT_EQ(harness_.Log("XML_AfterExecute_"), "");
}

TEST_F(DataModulePartyTest, AttachmentGoesAsTwoPartsWithTheMultipartHeaderAndIsLoggedWithoutItsBytes) {
  auto module = Module();
  // The client turns a raw request with Base64 content into the multipart form on its own.
  SoapClientOf(*module, *transport_).Execute("https://fk.example/ws/SendAttachment2", AttachmentRequest());
  ASSERT_EQ(server_.Received().size(), 1u);
  const RecordingSoapServer::Request received = server_.Received().at(0);
  EXPECT_EQ(
      received.contentType,
      "multipart/related; type=\"application/xop+xml\"; start=\"<http://tempuri.org/0>\"; start-info=\"text/xml\"; "
      "boundary=\"uuid:6a803542-bf7d-41ff-b8a6-65f80185ab60+id=1\"");
  const std::string boundary = "--uuid:6a803542-bf7d-41ff-b8a6-65f80185ab60+id=1";
  // The body starts with the first boundary line and ends with the closing boundary and two
  // hyphens; the file's raw bytes close the second part.
  EXPECT_EQ(received.body.rfind(boundary + "\r\n", 0), 0u);
  EXPECT_NE(received.body.find("\r\n\r\n" + kFile + "\r\n" + boundary + "--"), std::string::npos);
  EXPECT_TRUE(received.body.ends_with(boundary + "--"));
  // Counting boundary lines followed by CRLF skips the closing one, so two means exactly the XML
  // part and the file part.
  size_t parts = 0;
  for (size_t at = received.body.find(boundary + "\r\n"); at != std::string::npos;
       at = received.body.find(boundary + "\r\n", at + 1)) {
    ++parts;
  }
  EXPECT_EQ(parts, 2u);

  // The attachment request's log keeps a marker in place of the content and never the file's
  // bytes.
  const std::string log = harness_.Log("SendAttachmentRequest_");
  EXPECT_NE(log.find("NOT LOGGING BLOBDATA"), std::string::npos);
  EXPECT_EQ(log.find("JFIF"), std::string::npos);
}

TEST_F(DataModulePartyTest, AttachmentModeBelongsToItsOwnExchange) {
  // Each answer waits until both requests are at the server, so the two
  // exchanges are certainly in flight at the same time.
  server_.SetAnswer([this](const httplib::Request&, httplib::Response& response) {
    server_.WaitForRequests(2);
    response.set_content(RecordingSoapServer::Envelope("<FK.TV.ReceiptResponse request-id=\"1\"/>"),
                         "application/soap+xml");
  });
  // Two modules share one transport; the attachment's multipart mode must not leak into the plain
  // exchange running at the same time.
  auto attachmentModule = Module();
  auto plainModule = Module();
  std::thread attachment([&] {
    SoapClientOf(*attachmentModule, *transport_).Execute("https://fk.example/ws/SendAttachment2", AttachmentRequest());
  });
  std::thread plain([&] { SoapClientOf(*plainModule, *transport_).Execute(kAction, kGetMessage); });
  attachment.join();
  plain.join();

  ASSERT_EQ(server_.Received().size(), 2u);
  int multipart = 0;
  for (const RecordingSoapServer::Request& received : server_.Received()) {
    if (received.body.find("FK.TV.SendAttachmentRequest.v2") != std::string::npos) {
      EXPECT_TRUE(received.contentType.starts_with("multipart/related;"));
      ++multipart;
    } else {
      EXPECT_EQ(received.contentType,
                "application/soap+xml; charset=utf-8;action=\"https://fk.example/ws/GetMessage\"");
    }
  }
  EXPECT_EQ(multipart, 1);
}

TEST_F(DataModulePartyTest, ResponseTimerAbandonsAnExchangeFKLeavesHanging) {
  sharedDatabase->Execute("DELETE FROM FK; INSERT INTO FK (FKLOPNR, MESSAGESTATUS) VALUES (9, 'ERROR: tidigare')");
  TransportSettings settings = Settings();
  // The response timeout is one second, while the handler blocks on the gate until teardown opens
  // it, so FK never answers in time.
  settings.responseTimeout = std::chrono::seconds(1);
  const auto transport = Transport(settings);
  server_.SetAnswer([this](const httplib::Request&, httplib::Response& response) {
    gate_.Wait();
    response.set_content("too late", "text/plain");
  });
  auto module = Connected();
  module->values.journalNumber = 9;
  try {
    SoapClientOf(*module, *transport).Execute(kAction, kGetMessage);
    FAIL() << "the exchange was not abandoned";
  } catch (const ResponseTimeoutError& error) {
    // The message is the same text that is logged under WaitingForFK_Timeout_.
    EXPECT_EQ(std::string(error.what()), "Timeout waiting for FK to respond 1seconds");
  }
  EXPECT_TRUE(Logged("WaitingForFK_Timeout_", "Timeout waiting for FK to respond 1seconds"));
  EXPECT_TRUE(Logged("WaitingForFK_Timeout_", "Closing connection and DataModule"));
  // No answer: the journal row keeps its error.
  EXPECT_EQ(sharedDatabase->Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 9"), "ERROR: tidigare");
  EXPECT_EQ(harness_.Log("XML_AfterExecute_"), "");
}

TEST_F(DataModulePartyTest, ClinicCertificateFromThePracticeDatabaseIsUsedCachedAndItsSerialRegistered) {
  // A PKCS#12 sealed with a non-ASCII password is stored for clinic 3 of the context's
  // organisation and is valid over a wide date range; slot 2 registers the same organisation in
  // hyphenated form.
  const std::string pkcs12 = Issue("Klinik databas", "\x66\x77").Pkcs12("Lösen 1");
  sharedDatabase->Execute(
      "DELETE FROM KLINIKCERTIFIKAT; DELETE FROM TRKLINIK; DELETE FROM VARDGIVARE;"
      "INSERT INTO VARDGIVARE (VARDGIVARENR, PERSONNR) VALUES (1, '196001011234');"
      "INSERT INTO TRKLINIK (KLINIKNR, LEVNR1, ORGNR, VARDGIVARENR) VALUES (3, '42', '5561234567', 1);"
      "INSERT INTO KLINIKCERTIFIKAT (KLINIKNR, LOPNR, CERTDATA, PASSWD, STARTDATUM, SLUTDATUM, SERIENUMMER) VALUES "
      "(3, 1, " +
      testing::BinaryLiteral(pkcs12) + ", '" + Base64Encode(cipher_.Encrypt(Utf8ToCp1252("Lösen 1"))) +
      "', '2000-01-01', '2999-12-31', '7766')");
  WriteSetting("\\Organisation\\OrgNr2", "OrganisationsNr", "556123-4567");
  harness_.context.organisationNumber = "5561234567";

  // With an empty serial the cache has nothing, so the clinic certificate is imported, and its
  // SERIENUMMER replaces the serial and is written to slot 2.
  auto module = Connected("");
  SoapClientOf(*module, *transport_).Execute(kAction, kGetMessage);
  EXPECT_EQ(server_.Received().at(0).clientCommonName, "Klinik databas");
  EXPECT_EQ(module->values.certificateSerial, "7766");
  EXPECT_EQ(ReadOrgSetting(2, "\\Certifikat", "DefaultFKCertificate"), "7766");

  // With the table emptied, only the cache entry under 7766 can supply the certificate for the
  // next exchange.
  sharedDatabase->Execute("DELETE FROM KLINIKCERTIFIKAT");
  auto next = Connected("7766");
  SoapClientOf(*next, *transport_).Execute(kAction, kGetMessage);
  EXPECT_EQ(server_.Received().at(1).clientCommonName, "Klinik databas");
}

TEST_F(DataModulePartyTest, FailedCertificateChoiceLeavesTheCertificateToTheServersDemand) {
  // A practice database whose clinic list cannot be read: the choice before
  // the send fails, and the server's demand finds the certificate instead.
  sharedDatabase->Execute("ALTER TABLE VARDGIVARE RENAME TO VARDGIVARE_BORTA");
  auto module = Connected();
  TandenSoapClient client = SoapClientOf(*module, *transport_);
  const auto sent = [&] {
    try {
      client.Execute(kAction, kGetMessage);
      return true;
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
      return false;
    }
  }();
  sharedDatabase->Execute("ALTER TABLE VARDGIVARE_BORTA RENAME TO VARDGIVARE");
  ASSERT_TRUE(sent);
  EXPECT_EQ(server_.Received().at(0).clientCommonName, "Klinik MY");
  const auto warnings = harness_.Events(EventType::Warning);
  ASSERT_FALSE(warnings.empty());
  // The failed choice comes back as a warning prefixed with the step's name rather than as a
  // failed send.
  EXPECT_TRUE(warnings.back().text.starts_with("Error in HTTPRIO1HTTPWebNode1BeforePost: ")) << warnings.back().text;
}

TEST_F(DataModulePartyTest, ServerCertificateCheckCanOnlyBeSwitchedOffOnPurpose) {
  TransportSettings settings = Settings();
  // Without an authority file and with verification still on, the exchange fails with a transport
  // error and nothing reaches the server.
  settings.serverAuthorityFile.clear();
  auto module = Module();
  EXPECT_THROW(SoapClientOf(*module, *Transport(settings)).Execute(kAction, kGetMessage), SoapTransportError);
  EXPECT_TRUE(server_.Received().empty());

  // Only an explicit false for verification lets exchanges through, and making such a transport
  // reports it.
  settings.verifyServerCertificate = false;
  const auto unchecked = Transport(settings);
  EXPECT_TRUE(Logged("GeneralError_", "FK's server certificate is NOT verified"));
  SoapClientOf(*module, *unchecked).Execute(kAction, kGetMessage);
  EXPECT_EQ(server_.Received().size(), 1u);
}

TEST_F(DataModulePartyTest, TargetIsTheEndpointChosenWhenTheModuleWasMade) {
  TransportSettings settings = Settings();
  // The endpoint is read from the transport when the client is made, so a client made after
  // SelectTandenEndpoint(true) targets the sjunetAddress, and one made after false targets the
  // server again.
  settings.sjunetAddress = "https://sjunet.fk.example/ws";
  const auto transport = Transport(settings);
  auto module = Module();
  EXPECT_EQ(SoapClientOf(*module, *transport).URL(), server_.Url());
  transport->SelectTandenEndpoint(true);
  EXPECT_EQ(SoapClientOf(*module, *transport).URL(), "https://sjunet.fk.example/ws");
  transport->SelectTandenEndpoint(false);
  EXPECT_EQ(SoapClientOf(*module, *transport).URL(), server_.Url());
}

TEST_F(DataModulePartyTest, EndpointThatIsNoHttpsAddressIsReportedAndNothingIsSent) {
  TransportSettings settings = Settings();
  // A plain http address gives an empty URL and a warning when the client is made, and the client
  // then refuses to send.
  settings.internetAddress = "http://fk.example/ws";
  const auto transport = Transport(settings);
  auto module = Module();
  TandenSoapClient client = SoapClientOf(*module, *transport);
  EXPECT_EQ(client.URL(), "");
  const auto warnings = harness_.Events(EventType::Warning);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.back().text,
            "Error in DataModuleCreate: the FK endpoint \"http://fk.example/ws\" is no https address");
  EXPECT_THROW(client.Execute(kAction, kGetMessage), SoapTransportError);
}

TEST_F(DataModulePartyTest, RequestThatIsNoElementIsTheCallersError) {
  auto module = Module();
  // Malformed XML is rejected as invalid_argument before anything is sent.
  EXPECT_THROW(SoapClientOf(*module, *transport_).Execute(kAction, "<a><b></a>"), std::invalid_argument);
  EXPECT_TRUE(server_.Received().empty());
}

}  // namespace
}  // namespace vardbro
