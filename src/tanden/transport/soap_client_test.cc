/*
 * Runs the SOAP client against recording test servers, with certificates held in memory and a
 * listener that records what it hears. The tests follow a request through certificate choice, the
 * server's demand, the expiry reminder, status sorting and the metrics count. They check what the
 * server received, what was logged and what the listener was told.
 */
#include "tanden/transport/soap_client.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "host/registry/settings.h"
#include "support/exchange_harness.h"
#include "support/free_port.h"
#include "support/recording_soap_server.h"
#include "support/temp_dir.h"
#include "tanden/port/tanden_operations.h"
#include "tanden/transport/certificate_store.h"
#include "tanden/transport/remote_fault.h"
#include "tanden/transport/transport_errors.h"

// The SOAP client with a party of the test's own: certificates held in
// memory, a listener that records what it is told, and no database.
namespace vardbro {
namespace {

using std::chrono::hours;
using testing::RecordingSoapServer;

const std::string kGetMessage =
    "<FK.TV.GetMessageRequest xmlns=\"urn:fk-test\" request-id=\"5e0c3a9b-0000-4000-8000-000000000001\">"
    "<clinic-id>42</clinic-id></FK.TV.GetMessageRequest>";
// Sent as the action parameter of the request's Content-Type.
constexpr const char* kAction = "https://fk.example/ws/GetMessage";

class InMemoryCertificates : public CertificateSource {
 public:
  // The checks run in order. A lookupError throws a plain error, which the client turns into a
  // hook warning. An unreadable text throws CertificateError, which stops the call. Otherwise the
  // serial may move, and forExchange, possibly null, is returned.
  std::shared_ptr<const ClientCertificate> ClientCertificateForExchange() override {
    if (!lookupError.empty()) throw std::runtime_error(lookupError);
    if (!unreadable.empty()) throw CertificateError(unreadable);
    if (!serialAfterChoice.empty()) serial = serialAfterChoice;
    return forExchange;
  }
  std::shared_ptr<const ClientCertificate> CertificateForDemand() override {
    // Counts the server's demands, so tests can show whether the client's own certificate went out
    // without one.
    ++demands;
    return forDemand;
  }
  std::string Serial() const override { return serial; }

  std::string serial = "0102A0";
  std::string serialAfterChoice;  // the choice settles on another serial, as a default certificate does
  std::shared_ptr<const ClientCertificate> forExchange;
  std::shared_ptr<const ClientCertificate> forDemand;
  std::string lookupError;  // the lookup itself fails, as a database may
  std::string unreadable;   // the certificate cannot be read
  int demands = 0;
};

class RecordingListener : public ExchangeListener {
 public:
  explicit RecordingListener(testing::ExchangeHarness& harness) : harness_(harness) {}

  EventReporting& Reporting() override { return harness_.Reporting(); }
  Clock& ExchangeClock() override { return harness_.Clock(); }
  bool ChecksCertificateExpiry() const override { return checksExpiry; }
  // One entry per call that reaches BeforePost, whether or not it ends in an error.
  void CertificateExpiryFound(const CertificateExpiry& expiry) noexcept override { expiries.push_back(expiry); }
  // Counts AfterExecute calls, which happen only for answers that carry a SOAP message.
  void AnswerArrived() noexcept override { ++answers; }

  bool checksExpiry = true;
  std::vector<CertificateExpiry> expiries;
  int answers = 0;

 private:
  testing::ExchangeHarness& harness_;
};

class SoapClientTest : public ::testing::Test {
 protected:
  // Valid for 400 days, which the tests expect to raise no reminder; 20 days does raise one.
  SoapClientTest() { certificates_.forExchange = Issue("Klinik minne", 400); }

  std::shared_ptr<const ClientCertificate> Issue(const std::string& name, int days) {
    const testing::TestCertificate issued = server_.ClinicAuthority().Issue(testing::CertificateRequest{
        .commonName = name, .serialDer = "\xA0\x02\x01", .notAfter = harness_.Clock().Now() + hours(24 * days)});
    // Read back through CertificateStore, so the certificate comes with its private key.
    return CertificateStore::FromPkcs12(issued.Pkcs12(""), "")->Certificates().front();
  }
  std::unique_ptr<TandenTransport> Transport(const RecordingSoapServer& server,
                                             std::chrono::milliseconds responseTimeout = std::chrono::minutes(1)) {
    TransportSettings settings;
    settings.responseTimeout = responseTimeout;
    settings.internetAddress = server.Url();
    // Each server has an authority of its own.
    settings.serverAuthorityFile = harness_.directory / ("fk-ca-" + std::to_string(++servers_) + ".pem");
    testing::WriteFile(settings.serverAuthorityFile, server.ServerAuthority().CertificatePem());
    settings.certificateRoot = harness_.directory / "certs";
    return std::make_unique<TandenTransport>(
        settings, [](std::string_view) { return std::nullopt; }, harness_.Reporting());
  }
  std::string Exchange(TandenTransport& transport) {
    // A new client each time, all sharing certificates_ and listener_, so their counts add up
    // across exchanges.
    return TandenSoapClient(certificates_, listener_, transport).Execute(kAction, kGetMessage);
  }
  size_t Reported(const std::string& text) const {
    const std::string log = harness_.Log("GeneralError_");
    size_t count = 0;
    // Searching again from at + 1 counts every occurrence, overlapping ones included.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
  }

  testing::ExchangeHarness harness_;
  RecordingSoapServer server_;
  InMemoryCertificates certificates_;
  // Declared after harness_, so the harness exists when the listener takes its reference.
  RecordingListener listener_{harness_};
  int servers_ = 0;
};

TEST_F(SoapClientTest, ExchangeWithTheSourcesCertificateTellsTheListener) {
  const auto transport = Transport(server_);
  // The recording server's default answer holds an FK.TV.ReceiptResponse.
  EXPECT_NE(Exchange(*transport).find("FK.TV.ReceiptResponse"), std::string::npos);

  ASSERT_EQ(server_.Received().size(), 1u);
  EXPECT_EQ(server_.Received()[0].clientCommonName, "Klinik minne");
  EXPECT_EQ(certificates_.demands, 0);
  EXPECT_EQ(listener_.answers, 1);
  // One expiry report per exchange, even when nothing is near its end.
  ASSERT_EQ(listener_.expiries.size(), 1u);
  EXPECT_FALSE(listener_.expiries[0].almostAtEnd);
  EXPECT_NE(harness_.Log("XML_BeforeExecute_").find("<FK.TV.GetMessageRequest"), std::string::npos);
  EXPECT_NE(harness_.Log("XML_AfterExecute_").find("FK.TV.ReceiptResponse"), std::string::npos);
}

TEST_F(SoapClientTest, ReminderOfACertificateAboutToEndIsHandedToTheListener) {
  certificates_.forExchange = Issue("Klinik slutar", 20);
  const auto transport = Transport(server_);
  Exchange(*transport);
  ASSERT_EQ(listener_.expiries.size(), 1u);
  EXPECT_TRUE(listener_.expiries[0].almostAtEnd);
  // The end date the listener gets is in local time; converted back, it must equal the
  // certificate's notAfter.
  EXPECT_EQ(FromLocal(listener_.expiries[0].endDate), certificates_.forExchange->NotAfter());
  EXPECT_NE(harness_.Log("Certificate_").find("Certificate enddate: "), std::string::npos);

  listener_.checksExpiry = false;
  WriteSetting("\\CertifikatLogg", certificates_.forExchange->SerialText(), "");
  Exchange(*transport);
  // With checking off, the listener is still told, with no finding.
  EXPECT_FALSE(listener_.expiries.at(1).almostAtEnd);
}

TEST_F(SoapClientTest, CertificateThatCannotBeChosenFailsBeforeAnythingIsSent) {
  // A server that would take a request without a certificate: only the
  // client can keep it from going out.
  RecordingSoapServer lenient(false);
  const auto transport = Transport(lenient);
  // The same certificate with an empty key handle, so only Sendable's key check refuses it.
  const auto withoutKey = std::make_shared<const ClientCertificate>(
      ShareCertificate(certificates_.forExchange->Certificate()), EvpKeyPtr(), std::vector<X509Ptr>());
  const struct {
    std::shared_ptr<const ClientCertificate> certificate;
    std::string unreadable;
    std::string error;
  } cases[] = {
      {nullptr, "", "No certificate found with serial 0102A0!"},
      {withoutKey, "", "The certificate with serial 0102A0 has no private key in its store and cannot be sent!"},
      {nullptr, "The certificate with serial 0102A0 cannot be read: bad password",
       "The certificate with serial 0102A0 cannot be read: bad password"},
  };
  // Each case is both thrown and reported once under GeneralError_, and the server never receives
  // anything.
  for (const auto& [certificate, unreadable, error] : cases) {
    certificates_.forExchange = certificate;
    certificates_.unreadable = unreadable;
    try {
      Exchange(*transport);
      ADD_FAILURE() << error << ": sent";
    } catch (const CertificateError& thrown) {
      EXPECT_EQ(std::string(thrown.what()), error);
    }
    EXPECT_EQ(Reported(error), 1u);
  }
  EXPECT_TRUE(lenient.Received().empty());
  EXPECT_EQ(certificates_.demands, 0);
  EXPECT_EQ(listener_.answers, 0);
  // The listener is still told after each of the three refusals, with no finding.
  ASSERT_EQ(listener_.expiries.size(), 3u);
  EXPECT_FALSE(listener_.expiries[2].almostAtEnd);
}

TEST_F(SoapClientTest, FailedLookupLeavesTheCertificateToTheServersDemand) {
  certificates_.lookupError = "the clinic table cannot be read";
  certificates_.forDemand = Issue("Klinik krävd", 400);
  const auto transport = Transport(server_);
  // The plain lookup error becomes a warning, no certificate goes with the post, and the server's
  // demand is met by CertificateForDemand.
  Exchange(*transport);
  EXPECT_EQ(certificates_.demands, 1);
  EXPECT_EQ(server_.Received().at(0).clientCommonName, "Klinik krävd");
  const auto warnings = harness_.Events(EventType::Warning);
  ASSERT_FALSE(warnings.empty());
  // The warning names the before-post hook and carries the lookup error's text.
  EXPECT_EQ(warnings.back().text, "Error in HTTPRIO1HTTPWebNode1BeforePost: the clinic table cannot be read");

  // A demand that finds none is reported, and the server's refusal stands.
  certificates_.forDemand = nullptr;
  EXPECT_THROW(Exchange(*transport), SoapTransportError);
  EXPECT_EQ(Reported("No certificate found with serial 0102A0!"), 1u);
  EXPECT_EQ(server_.Received().size(), 1u);
  // The answer count stays at 1: nothing was received, so AfterExecute never ran.
  EXPECT_EQ(listener_.answers, 1);
}

TEST_F(SoapClientTest, FailedLookupAndAServerThatAsksForNoCertificateSendNothing) {
  RecordingSoapServer lenient(false);
  certificates_.lookupError = "the clinic table cannot be read";
  const auto transport = Transport(lenient);
  // With no certificate chosen and no demand made, the exchange still ends in CertificateError and
  // nothing reaches the server.
  EXPECT_THROW(Exchange(*transport), CertificateError);
  EXPECT_TRUE(lenient.Received().empty());
  EXPECT_EQ(listener_.answers, 0);
}

// What a failed exchange says about whether FK has the request: a status by
// which FK's side handled nothing, or no connection at all, is no delivery;
// a gateway's trouble may come after FK had it.
TEST_F(SoapClientTest, AnExchangeThatCannotHaveReachedFkSaysSo) {
  const auto transport = Transport(server_);
  // 404, 403 and 503 must be RequestNotDeliveredError; 502 and 504 must be a SoapTransportError
  // naming the status.
  for (const auto& [code, delivered] : {std::pair{404, false}, std::pair{403, false}, std::pair{503, false},
                                        std::pair{502, true}, std::pair{504, true}}) {
    const int status = code;  // a named copy: the answer's lambda captures it
    SCOPED_TRACE(status);
    server_.SetAnswer([status](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content("nej", "text/plain");
    });
    try {
      Exchange(*transport);
      FAIL() << "no error";
    } catch (const RequestNotDeliveredError& error) {
      EXPECT_FALSE(delivered) << error.what();
    } catch (const SoapTransportError& error) {
      EXPECT_TRUE(delivered) << error.what();
      EXPECT_EQ(std::string(error.what()), "FK answered with HTTP status " + std::to_string(status));
    }
  }

  // A free port with nothing listening: the connection fails, so FK cannot have the request.
  TransportSettings nowhere;
  nowhere.internetAddress = "https://127.0.0.1:" + std::to_string(testing::FreeTcpPort()) + "/ws";
  TandenTransport unreachable(
      nowhere, [](std::string_view) { return std::nullopt; }, harness_.Reporting());
  EXPECT_THROW(Exchange(unreachable), RequestNotDeliveredError);
}

// Every exchange of the port counts once by its operation and by what ended
// it, and is remembered for the serial its certificate was chosen by; the
// caller still gets the exchange's own error.
TEST_F(SoapClientTest, EachExchangeIsCountedByHowItEnded) {
  constexpr const tanden::TandenOperation& kGetMessageOperation = tanden::TandenOperationNamed("FK_TV_GetMessage");
  const auto exchange = [this](TandenTransport& transport) {
    TandenSoapClient client(certificates_, listener_, transport);
    client.Exchange(
        kGetMessageOperation, kAction,
        [](pugi::xml_node body) { body.append_buffer(kGetMessage.data(), kGetMessage.size()); }, [](pugi::xml_node) {});
  };
  const auto answerWith = [this](int status, const std::string& body) {
    server_.SetAnswer([status, body](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content(body, "application/soap+xml");
    });
  };
  const std::string fault = RecordingSoapServer::Envelope(
      "<env:Fault xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Code><env:Value>env:Receiver</env:Value>"
      "</env:Code><env:Reason><env:Text xml:lang=\"sv\">Kliniken saknas</env:Text></env:Reason></env:Fault>");
  // A one-second response time-out, so the too-slow case, whose server sleeps three seconds, times
  // out.
  const auto transport = Transport(server_, std::chrono::seconds(1));
  RecordingSoapServer lenient(false);
  // The lenient transport is kept for the no-certificate case, so no demand can supply one.
  const auto lenientTransport = Transport(lenient);

  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::string outcome;
    std::string detail;
  };
  const Case cases[] = {
      {"answered", [] {}, "ok", ""},
      {"fault", [&] { answerWith(500, fault); }, "fault", "Kliniken saknas"},
      {"refused unhandled", [&] { answerWith(503, "upptagen"); }, "not_delivered", "FK answered with HTTP status 503"},
      {"gateway", [&] { answerWith(502, "gateway"); }, "error", "FK answered with HTTP status 502"},
      {"too slow",
       [&] {
         server_.SetAnswer([](const httplib::Request&, httplib::Response& response) {
           std::this_thread::sleep_for(std::chrono::seconds(3));
           response.status = 500;
         });
       },
       "timeout", "Timeout waiting for FK to respond 1seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    // Only the answered case may succeed; every other case must throw, yet still be counted below.
    if (c.outcome == "ok") {
      EXPECT_NO_THROW(exchange(*transport));
    } else {
      EXPECT_ANY_THROW(exchange(*transport));
    }
    // The serial stays 0102A0 through these cases, so the last exchange remembered for it is the
    // one just made.
    const auto last = harness_.Reporting().Metrics().LastExchangeWith("0102A0");
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->operation, "FK_TV_GetMessage");
    EXPECT_EQ(last->outcome, c.outcome);
    EXPECT_EQ(last->detail, c.detail);
  }
  // The fault still reaches the caller as FK's fault.
  answerWith(500, fault);
  // This second fault makes the fault count 2.
  EXPECT_THROW(exchange(*transport), ERemotableException);

  // No certificate: stopped before anything is sent, and remembered for the
  // serial as the choice left it.
  certificates_.forExchange = nullptr;
  // The choice moves the serial to 0F0E, and both the error text and the metrics use the moved
  // serial.
  certificates_.serialAfterChoice = "0F0E";
  EXPECT_THROW(exchange(*lenientTransport), CertificateError);
  const auto refused = harness_.Reporting().Metrics().LastExchangeWith("0F0E");
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->outcome, "certificate_error");
  EXPECT_EQ(refused->detail, "No certificate found with serial 0F0E!");
  // The record for 0102A0 is untouched and is still the fault from just before.
  EXPECT_EQ(harness_.Reporting().Metrics().LastExchangeWith("0102A0")->outcome, "fault");

  const ProgramMetrics& metrics = harness_.Reporting().Metrics();
  for (const auto& [outcome, count] : std::initializer_list<std::pair<std::string, uint64_t>>{
           {"ok", 1}, {"fault", 2}, {"not_delivered", 1}, {"error", 1}, {"timeout", 1}, {"certificate_error", 1}}) {
    // The counts add up over the whole run: 1 ok, 2 faults and one of each other end.
    EXPECT_EQ(metrics.AgencyExchanges().Value({"FK_TV_GetMessage", outcome}), count) << outcome;
  }
  // Every exchange has a duration: 1 + 2 + 1 + 1 + 1 + 1 = 7.
  EXPECT_EQ(metrics.AgencyExchangeDurations().Count({"FK_TV_GetMessage"}), 7u);
}

}  // namespace
}  // namespace vardbro
