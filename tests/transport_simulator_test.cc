// The agency transport against the agency simulator, both as they run in an
// installation: vardbro-fksim started as a program with a test PKI of its own
// making, the transport pointed at it by the registry, and every operation of
// the port sent over TLS with the clinic's certificate.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command/certificate_password.h"
#include "fksim/answer_rules.h"
#include "fksim/every_operation.h"
#include "host/registry/settings.h"
#include "operations/exchange/data_module_party.h"
#include "support/agency_simulator.h"
#include "support/data_module_harness.h"
#include "support/exchange_harness.h"
#include "support/test_certificates.h"
#include "tanden/port/tanden_port.h"
#include "tanden/transport/tanden_transport.h"
#include "tanden/transport/transport_settings.h"
#include "util/base64.h"
#include "util/encoding.h"

namespace vardbro {
namespace {

using testing::AgencySimulator;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using testing::ReadFile;
using testing::TempDir;
using testing::TestDatabase;

// Used both as the clinic's LEVNR1 in the database and as the sender of every request.
const std::string kClinic = "4711";
// A non-ASCII password: the database row stores it encrypted after Utf8ToCp1252, so the transport
// must decode it back to the same bytes that open clinic.p12.
const std::string kPkcs12Password = "Lösen 1";
const std::string kOrganisation = "5561234567";

// Pads the number to 12 digits, so RequestId(7) ends in 000000000007; an int has at most 10
// digits, so the padding count is never negative.
std::string RequestId(int number) {
  const std::string digits = std::to_string(number);
  return "5e0c8a52-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

class TransportSimulatorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The upgraded database, the simulator's directory and the simulator process are made once for
    // the suite and shared by its tests.
    sharedDatabase = testing::UpgradedTestDatabase().release();
    sharedDir = new TempDir();
    sharedSimulator =
        new AgencySimulator(VARDBRO_FKSIM, sharedDir->Path(), {.pkcs12Password = kPkcs12Password, .actionHost = ""});
  }
  static void TearDownTestSuite() {
    // Deleted in reverse order of creation, so the simulator stops while its directory still
    // exists.
    delete sharedSimulator;
    delete sharedDir;
    delete sharedDatabase;
  }

  void SetUp() override {
    // Clears the simulator's received requests and queues; the rows below are rewritten for each
    // test, and FK row 5 starts with an error status that the exchange must clear.
    sharedSimulator->Reset();
    sharedDatabase->Execute(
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
    harness_.context.organisationNumber = kOrganisation;
    WriteSetting("\\Organisation\\OrgNr1", "OrganisationsNr", "556123-4567");
    // What an administrator sets to reach the simulator instead of FK.
    WriteSetting("\\Tanden", "InternetAddress",
                 "https://localhost:" + std::to_string(sharedSimulator->SoapPort()) + "/ws");
    WriteSetting("\\Tanden", "ServerCAFile", (sharedSimulator->Pki() / "ca.pem").string());
    WriteSetting("\\Tanden", "CertificateRoot", (harness_.directory / "certs").string());
  }

  std::unique_ptr<TandenTransport> Transport() {
    return std::make_unique<TandenTransport>(
        ReadTransportSettings(), [this](std::string_view passwd) { return DecodeCertificatePassword(cipher_, passwd); },
        harness_.Reporting());
  }

  // Sends every operation, then fetches the clinic's messages until its
  // queue is empty, and checks what came back and what the simulator got.
  void ExchangeEveryOperation(DataModule& module, ExchangeValues& values, TandenTransport& transport) {
    // Journal number 5 matches the FK row inserted in SetUp, whose MESSAGESTATUS is checked
    // afterwards.
    values.journalNumber = 5;
    TandenSoapClient client = DataModuleSoapClient(module, values, transport);
    const auto port = tanden::OpenTandenPort(client);
    int number = 0;
    // One counter serves every request, so ids never repeat and the GetMessage ids continue after
    // the operations' ids.
    const auto nextId = [&] { return RequestId(++number); };

    std::vector<std::string> queued;
    for (const fksim::testing::OperationCall& call : fksim::testing::CallEveryOperation(*port, kClinic, nextId)) {
      EXPECT_EQ(call.answerRequestId, call.requestId);
      if (call.queuesAnswer) queued.push_back(call.requestId);
    }
    std::vector<std::string> delivered;
    // At most one fetch per queued answer plus one more that should meet the empty queue: with 3
    // queued, the fourth fetch breaks on queueEmptyResponse.
    for (size_t fetch = 0; fetch <= queued.size(); ++fetch) {
      auto request = fksim::testing::ClinicRequest<tanden::GetMessageRequest>(nextId(), kClinic);
      const tanden::GetMessageResponse answer = port->GetMessage(request);
      EXPECT_EQ(answer.requestId, request.requestId);
      if (answer.queueEmptyResponse) break;
      delivered.push_back(fksim::QueuedRequestId(answer));
    }
    EXPECT_THAT(delivered, ElementsAreArray(queued));
    EXPECT_EQ(sharedSimulator->QueueSize(kClinic), 0);

    std::vector<std::string> operations;
    for (const testing::SimulatorRequest& request : sharedSimulator->Received()) {
      operations.push_back(request.operation);
      // Each request must have come over TLS with the clinic certificate whose serial the
      // simulator issued.
      EXPECT_EQ(request.clientSerial, sharedSimulator->SerialMostSignificantFirst());
      EXPECT_THAT(request.outcome, ::testing::Not(HasSubstr("fault")));
    }
    std::vector<std::string> expected = fksim::testing::EveryOperationSent();
    // One GetMessage per fetch, the final empty one included, matching the loop above.
    expected.resize(expected.size() + queued.size() + 1, "FK.TV.GetMessage");
    EXPECT_THAT(operations, ElementsAreArray(expected));

    EXPECT_EQ(sharedDatabase->Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 5"), "");
    ExpectExchangeLogs();
  }

  void ExpectExchangeLogs() const {
    // Pairs of log file prefix and a text that file must contain; the check after the loop keeps
    // attachment requests out of the generic XML log.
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

  static TestDatabase* sharedDatabase;
  static TempDir* sharedDir;
  static AgencySimulator* sharedSimulator;
  testing::ExchangeHarness harness_;
  CommandCipher cipher_{DefaultCommandKey()};
};

TestDatabase* TransportSimulatorTest::sharedDatabase = nullptr;
TempDir* TransportSimulatorTest::sharedDir = nullptr;
AgencySimulator* TransportSimulatorTest::sharedSimulator = nullptr;

TEST_F(TransportSimulatorTest, EveryOperationWithTheCertificateOfTheStoreDirectory) {
  // clinic.p12 as the store takes it: without a password.
  const testing::TestCertificate clinic{ReadFile(sharedSimulator->Pki() / "clinic.pem"),
                                        ReadFile(sharedSimulator->Pki() / "clinic-key.pem")};
  // The certificate is put under certs/MY of the CertificateRoot set in SetUp, as a PKCS#12 file
  // with no password that carries the CA chain.
  std::filesystem::create_directories(harness_.directory / "certs" / "MY");
  testing::WriteFile(harness_.directory / "certs" / "MY" / "clinic.p12",
                     clinic.Pkcs12("", ReadFile(sharedSimulator->Pki() / "ca.pem")));

  const auto transport = Transport();
  auto module = harness_.Connected(*sharedDatabase);
  // The serial is given here, while the database test below must find it by itself.
  ExchangeValues values{.certificateSerial = sharedSimulator->Serial()};
  ExchangeEveryOperation(*module, values, *transport);
}

TEST_F(TransportSimulatorTest, EveryOperationWithTheClinicCertificateOfThePracticeDatabase) {
  // The clinic's PKCS#12 goes into KLINIKCERTIFIKAT with its password as Base64 of the encrypted
  // CP1252 bytes, which the transport's callback reverses.
  sharedDatabase->Execute(
      "INSERT INTO KLINIKCERTIFIKAT (KLINIKNR, LOPNR, CERTDATA, PASSWD, "
      "STARTDATUM, SLUTDATUM, SERIENUMMER) VALUES "
      "(3, 1, " +
      testing::BinaryLiteral(ReadFile(sharedSimulator->Pki() / "clinic.p12")) + ", '" +
      Base64Encode(cipher_.Encrypt(Utf8ToCp1252(kPkcs12Password))) + "', '2000-01-01', '2999-12-31', '" +
      sharedSimulator->Serial() + "')");

  const auto transport = Transport();
  auto module = harness_.Connected(*sharedDatabase);
  // certificateSerial starts empty; the exchange must fill it from the database certificate and
  // record it as the default certificate of organisation 1.
  ExchangeValues values;
  ExchangeEveryOperation(*module, values, *transport);
  EXPECT_EQ(values.certificateSerial, sharedSimulator->Serial());
  EXPECT_EQ(ReadOrgSetting(1, "\\Certifikat", "DefaultFKCertificate"), sharedSimulator->Serial());
}

}  // namespace
}  // namespace vardbro
