// The agency transport against the agency simulator, both as they run in an
// installation: vardbro-fksim started as a program with a test PKI of its own
// making, the transport pointed at it by the registry, and every operation of
// the port sent over TLS with the clinic's certificate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <pugixml.hpp>
#include <regex>

#include "command/certificate_password.h"
#include "fksim/answer_rules.h"
#include "fksim/every_operation.h"
#include "host/registry/settings.h"
#include "support/data_module_harness.h"
#include "support/exchange_harness.h"
#include "support/program.h"
#include "support/test_certificates.h"
#include "tanden/port/tanden_port.h"
#include "tanden/transport/data_module_party.h"
#include "tanden/transport/tanden_transport.h"
#include "tanden/transport/transport_settings.h"
#include "util/base64.h"
#include "util/encoding.h"

namespace vardbro {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::Program;
using testing::ReadFile;
using testing::TempDir;
using testing::TestDatabase;

constexpr auto kLimit = std::chrono::seconds(60);
const std::string kClinic = "4711";
const std::string kPkcs12Password = "Lösen 1";
const std::string kOrganisation = "5561234567";

// The simulator as an administrator runs it, on free ports.
class Simulator {
 public:
  explicit Simulator(const TempDir& dir) : pki(dir / "pki") {
    std::filesystem::create_directories(dir / "make");
    Program make(VARDBRO_FKSIM, {"--make-test-pki", pki.string(), "--pki-password", kPkcs12Password}, {}, dir / "make");
    if (make.WaitForExit(kLimit) != 0) throw std::runtime_error("no test PKI: " + make.Stderr());
    serial = ReadFile(pki / "clinic-serial.txt");
    serial.erase(serial.find_last_not_of('\n') + 1);

    std::filesystem::create_directories(dir / "serve");
    serve = std::make_unique<Program>(
        VARDBRO_FKSIM,
        std::vector<std::string>{"--cert", (pki / "server.pem").string(), "--key", (pki / "server-key.pem").string(),
                                 "--client-ca", (pki / "ca.pem").string(), "--port", "0", "--control-port", "0"},
        std::map<std::string, std::string>{}, dir / "serve");
    const std::regex announcement(R"(https://127\.0\.0\.1:(\d+)/ws, control on http://127\.0\.0\.1:(\d+)/)");
    std::smatch ports;
    std::string out;
    if (!testing::WaitUntil([&] { return std::regex_search(out = serve->Stdout(), ports, announcement); }, kLimit)) {
      throw std::runtime_error("the simulator does not serve: " + serve->Stderr());
    }
    soapPort = std::stoi(ports[1]);
    controlPort = std::stoi(ports[2]);
  }

  httplib::Result Control(const std::string& path) const {
    return httplib::Client("127.0.0.1", controlPort).Post(path.c_str(), "", "text/plain");
  }
  std::string Get(const std::string& path) const {
    const httplib::Result result = httplib::Client("127.0.0.1", controlPort).Get(path.c_str());
    return result && result->status == 200 ? result->body : "";
  }

  std::filesystem::path pki;
  std::string serial;  // least significant byte first, as the settings name it
  std::unique_ptr<Program> serve;
  int soapPort = 0;
  int controlPort = 0;
};

// The serial as the simulator reports it: most significant byte first.
std::string MostSignificantFirst(const std::string& serial) {
  std::string text;
  for (std::size_t i = serial.size(); i >= 2; i -= 2) text += serial.substr(i - 2, 2);
  return text;
}

std::string RequestId(int number) {
  const std::string digits = std::to_string(number);
  return "5e0c8a52-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

class TransportSimulatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    database_ = testing::UpgradedTestDatabase().release();
    dir_ = new TempDir();
    simulator_ = new Simulator(*dir_);
  }
  static void TearDownTestSuite() {
    delete simulator_;
    delete dir_;
    delete database_;
  }

  void SetUp() override {
    ASSERT_EQ(simulator_->Control("/control/reset")->status, 200);
    database_->Execute(
        "DELETE FROM KLINIKCERTIFIKAT; DELETE FROM TRKLINIK; "
        "DELETE FROM VARDGIVARE; DELETE FROM FK;"
        "INSERT INTO VARDGIVARE (VARDGIVARENR, PERSONNR) VALUES "
        "(1, '196001011234');"
        "INSERT INTO TRKLINIK (KLINIKNR, LEVNR1, ORGNR, "
        "VARDGIVARENR) VALUES (3, '" +
        kClinic + "', '" + kOrganisation +
        "', 1);"
        "INSERT INTO FK (FKLOPNR, MESSAGESTATUS) VALUES (5, "
        "'ERROR: förra försöket')");
    harness_.context.glob_orgnr = kOrganisation;
    WriteSetting("\\Organisation\\OrgNr1", "OrganisationsNr", "556123-4567");
    // What an administrator sets to reach the simulator instead of FK.
    WriteSetting("\\Tanden", "InternetAddress", "https://localhost:" + std::to_string(simulator_->soapPort) + "/ws");
    WriteSetting("\\Tanden", "ServerCAFile", (simulator_->pki / "ca.pem").string());
    WriteSetting("\\Tanden", "CertificateRoot", (harness_.directory / "certs").string());
  }

  std::unique_ptr<TandenTransport> Transport() {
    return std::make_unique<TandenTransport>(
        ReadTransportSettings(), [this](std::string_view passwd) { return DecodeCertificatePassword(cipher_, passwd); },
        harness_.reporting());
  }

  // Sends every operation, then fetches the clinic's messages until its
  // queue is empty, and checks what came back and what the simulator got.
  void ExchangeEveryOperation(TDM2& module, TandenTransport& transport) {
    module.HTTPRIOTag = 5;
    THTTPRIO client = DataModuleSoapClient(module, transport);
    const auto port = tanden::OpenTandenPort(client);
    int number = 0;
    const auto nextId = [&] { return RequestId(++number); };

    std::vector<std::string> queued;
    for (const fksim::testing::OperationCall& call : fksim::testing::CallEveryOperation(*port, kClinic, nextId)) {
      EXPECT_EQ(call.answerRequestId, call.requestId);
      if (call.queuesAnswer) queued.push_back(call.requestId);
    }
    std::vector<std::string> delivered;
    for (size_t fetch = 0; fetch <= queued.size(); ++fetch) {
      auto request = fksim::testing::ClinicRequest<tanden::FK_TV_GetMessageRequest>(nextId(), kClinic);
      const tanden::FK_TV_GetMessageResponse answer = port->FK_TV_GetMessage(request);
      EXPECT_EQ(answer.request_id, request.request_id);
      if (answer.QueueEmptyResponse) break;
      delivered.push_back(fksim::QueuedRequestId(answer));
    }
    EXPECT_THAT(delivered, ElementsAreArray(queued));
    EXPECT_EQ(simulator_->Get("/control/queue?clinic=" + kClinic), "0\n");

    pugi::xml_document received;
    ASSERT_TRUE(received.load_string(simulator_->Get("/control/received").c_str()));
    std::vector<std::string> operations;
    for (const pugi::xml_node request : received.child("received").children("request")) {
      operations.push_back(request.attribute("operation").value());
      EXPECT_EQ(request.attribute("client-serial").value(), MostSignificantFirst(simulator_->serial));
      EXPECT_THAT(request.attribute("outcome").value(), ::testing::Not(HasSubstr("fault")));
    }
    std::vector<std::string> expected = fksim::testing::EveryOperationSent();
    expected.resize(expected.size() + queued.size() + 1, "FK.TV.GetMessage");
    EXPECT_THAT(operations, ElementsAreArray(expected));

    EXPECT_EQ(database_->Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 5"), "");
    ExpectExchangeLogs();
  }

  void ExpectExchangeLogs() const {
    const std::vector<std::pair<std::string, std::string>> logged = {
        {"XML_BeforeExecute_", "<FK.TV.GetMessageRequest"},
        {"XML_BeforeExecute_", "<FK.TV.CheckPatientRequest.v5"},
        {"SendAttachmentRequest_", "NOT LOGGING BLOBDATA"},
        {"ValidateClaimRequest_", "<FK.TV.ValidateClaimRequest.v3"},
        {"ValidateClaimRequest_", "<FK.TV.ValidateClaimRequest.v4"},
        {"SubmitClaimRequest_", "<FK.TV.SubmitClaimRequest.v4"},
        {"XML_AfterExecute_", "FK.TV.ReceiptResponse"},
        {"XML_AfterExecute_", "FK.TV.ValidateClaimResponse.v4"},
        {"GetMessageResponse_", "SubmitClaimResponse.v3"},
        {"Empty_GetMessageResponse_", "QueueEmptyResponse"},
    };
    for (const auto& [prefix, text] : logged) EXPECT_THAT(harness_.Log(prefix), HasSubstr(text)) << prefix;
    EXPECT_THAT(harness_.Log("XML_BeforeExecute_"), ::testing::Not(HasSubstr("SendAttachmentRequest")));
  }

  static TestDatabase* database_;
  static TempDir* dir_;
  static Simulator* simulator_;
  testing::ExchangeHarness harness_;
  CommandCipher cipher_{DefaultCommandKey()};
};

TestDatabase* TransportSimulatorTest::database_ = nullptr;
TempDir* TransportSimulatorTest::dir_ = nullptr;
Simulator* TransportSimulatorTest::simulator_ = nullptr;

TEST_F(TransportSimulatorTest, EveryOperationWithTheCertificateOfTheStoreDirectory) {
  // clinic.p12 as the store takes it: without a password.
  const testing::TestCertificate clinic{ReadFile(simulator_->pki / "clinic.pem"),
                                        ReadFile(simulator_->pki / "clinic-key.pem")};
  std::filesystem::create_directories(harness_.directory / "certs" / "MY");
  testing::WriteFile(harness_.directory / "certs" / "MY" / "clinic.p12",
                     clinic.Pkcs12("", ReadFile(simulator_->pki / "ca.pem")));

  const auto transport = Transport();
  auto module = harness_.Connected(*database_);
  module->edCertificateText1 = simulator_->serial;
  ExchangeEveryOperation(*module, *transport);
}

TEST_F(TransportSimulatorTest, EveryOperationWithTheClinicCertificateOfThePracticeDatabase) {
  database_->Execute(
      "INSERT INTO KLINIKCERTIFIKAT (KLINIKNR, LOPNR, CERTDATA, PASSWD, "
      "STARTDATUM, SLUTDATUM, SERIENUMMER) VALUES "
      "(3, 1, " +
      testing::BinaryLiteral(ReadFile(simulator_->pki / "clinic.p12")) + ", '" +
      Base64Encode(cipher_.Encrypt(Utf8ToCp1252(kPkcs12Password))) + "', '2000-01-01', '2999-12-31', '" +
      simulator_->serial + "')");

  const auto transport = Transport();
  auto module = harness_.Connected(*database_);
  ExchangeEveryOperation(*module, *transport);
  EXPECT_EQ(module->edCertificateText1, simulator_->serial);
  EXPECT_EQ(ReadOrgSetting(1, "\\Certifikat", "DefaultFKCertificate"), simulator_->serial);
}

}  // namespace
}  // namespace vardbro
