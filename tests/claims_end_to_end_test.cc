// The claim commands end to end: the real vardbro on an installation of its
// own, sent commands over HTTP as the cash-desk and record applications send
// them, against the agency simulator and the demo clinic's practice database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command/certificate_password.h"
#include "command/command_cipher.h"
#include "fksim/every_operation.h"
#include "host/registry/settings.h"
#include "support/exchange_harness.h"
#include "support/installation.h"
#include "tanden/port/tanden_port.h"
#include "tanden/transport/soap_client.h"
#include "tanden/transport/tanden_transport.h"
#include "tanden/transport/transport_settings.h"

namespace vardbro {
namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

class ClaimsEndToEndTest : public testing::InstallationSuite {
 protected:
  static std::string Send(const std::string& command) { return installation_->Send(command); }
  static std::string SendEncrypted(const std::string& command) { return installation_->SendEncrypted(command); }
  static testing::AgencySimulator& Simulator() { return installation_->simulator(); }
  // What the cash desk sends to submit a basket.
  static std::string SubmitBasket(const std::string& basket) {
    return installation_->ClinicCommand("Submit_Claim_Kundkorg", {{"kundkorgnr", basket}, {"prislistetyp", "2"}});
  }
};

TEST_F(ClaimsEndToEndTest, TheInstallationAnswersPlainAndEncryptedAndSendsNothingUnasked) {
  EXPECT_THAT(Send("Get_Version"), StartsWith("OK:5."));
  EXPECT_THAT(SendEncrypted("Get_Version"), StartsWith("OK:5."));
  EXPECT_EQ(Send("Get_FKRelease"), "OK:5");

  // Sven's basket of the demo clinic, in both forms.
  const std::string submit = SubmitBasket("4001");
  const std::string notAvailable =
      "ERROR: \"Submit_Claim_Kundkorg\" - Funktionen finns inte i denna version av Vardbro.";
  EXPECT_EQ(Send(submit), notAvailable);
  EXPECT_EQ(SendEncrypted(submit), notAvailable);

  EXPECT_THAT(Simulator().Received(), IsEmpty());
  EXPECT_EQ(installation_->Value("SELECT COUNT(*) FROM FK"), "0");
  EXPECT_EQ(installation_->Row("SELECT FKLOPNR, SKICKATDATUM FROM M_KUNDKORG WHERE KUNDKORGNR = 4001"),
            (std::map<std::string, std::string>{{"fklopnr", ""}, {"skickatdatum", ""}}));
}

// What a claim command does before it sends, on the installation's registry:
// the organisation's database and certificate by organisation number, then
// one exchange with the simulator over TLS with that certificate.
TEST_F(ClaimsEndToEndTest, ACommandsDataModuleReachesTheDatabaseAndTheAgencyOfTheInstallation) {
  testing::ExchangeHarness harness;
  OpenProcessRegistry(installation_->Registry());
  auto module = harness.Module();
  std::string reply;
  const std::string command = "/" + SubmitBasket("4001");
  ASSERT_TRUE(module->set_Cert_And_Database(command, &reply, "5566778899")) << reply;
  ASSERT_TRUE(module->SetConnectionString(&reply)) << reply;
  EXPECT_EQ(module->edCertificateText1, Simulator().serial());

  const CommandCipher cipher(DefaultCommandKey());
  TandenTransport transport(
      ReadTransportSettings(), [&cipher](std::string_view passwd) { return DecodeCertificatePassword(cipher, passwd); },
      harness.reporting());
  THTTPRIO client(*module, transport);
  const auto port = tanden::OpenTandenPort(client);
  const auto request = fksim::testing::ClinicRequest<tanden::FK_TV_TestConnectivityRequest>(
      "5e0c8a52-0000-4000-8000-000000000001", "123456");
  EXPECT_EQ(port->FK_TV_TestConnectivity(request).request_id, request.request_id);

  const std::vector<testing::SimulatorRequest> received = Simulator().Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].operation, "FK.TV.TestConnectivity");
  EXPECT_EQ(received[0].clientSerial, Simulator().SerialMostSignificantFirst());
  EXPECT_THAT(received[0].outcome, ::testing::Not(::testing::HasSubstr("fault")));
}

class ClaimsEndToEndRelease4Test : public ClaimsEndToEndTest {
 protected:
  static void SetUpTestSuite() { StartInstallation({.fkRelease = 4}); }
};

TEST_F(ClaimsEndToEndRelease4Test, EveryTestStartsFromTheInstallationsReleaseAndRows) {
  EXPECT_EQ(Send("Get_FKRelease"), "OK:4");
  installation_->SetFKRelease(5);
  installation_->Execute("UPDATE M_KUNDKORG SET FKLOPNR = 77 WHERE KUNDKORGNR = 4001");
  installation_->Reset();

  EXPECT_EQ(Send("Get_FKRelease"), "OK:4");
  EXPECT_EQ(installation_->Value("SELECT FKLOPNR FROM M_KUNDKORG WHERE KUNDKORGNR = 4001"), "");
}

}  // namespace
}  // namespace vardbro
