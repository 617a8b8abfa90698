// The claim commands end to end: the real vardbro on an installation of its
// own, sent commands over HTTP as the cash-desk and record applications send
// them, against the agency simulator and the demo clinic's practice database.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "command/certificate_password.h"
#include "command/command_cipher.h"
#include "fksim/every_operation.h"
#include "host/registry/settings.h"
#include "operations/exchange/data_module_party.h"
#include "support/exchange_harness.h"
#include "support/installation.h"
#include "tanden/port/tanden_port.h"
#include "tanden/transport/tanden_transport.h"
#include "tanden/transport/transport_settings.h"

namespace vardbro {
namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

// Each helper goes through sharedInstallation, the one installation the suite holds, so within a
// test the simulator's received requests and the database rows carry over from one Send to the
// next until sharedInstallation->Reset() is called.
class ClaimsEndToEndTest : public testing::InstallationSuite {
 protected:
  static std::string Send(const std::string& command) { return sharedInstallation->Send(command); }
  // The same command text, sent encrypted; the test at 243 expects both forms to get the same kind
  // of answer.
  static std::string SendEncrypted(const std::string& command) { return sharedInstallation->SendEncrypted(command); }
  static testing::AgencySimulator& Simulator() { return sharedInstallation->Simulator(); }
  // What the cash desk sends to submit a basket.
  static std::string SubmitBasket(const std::string& basket) {
    // Only builds the command text; callers send it, or, as at 258, hand it to a data module.
    return sharedInstallation->ClinicCommand("Submit_Claim_Kundkorg", {{"kundkorgnr", basket}, {"prislistetyp", "2"}});
  }
};

TEST_F(ClaimsEndToEndTest, TheInstallationAnswersPlainAndEncrypted) {
  // Version and release queries are answered by the installation itself, so the simulator's log
  // stays empty.
  EXPECT_THAT(Send("Get_Version"), StartsWith("OK:5."));
  EXPECT_THAT(SendEncrypted("Get_Version"), StartsWith("OK:5."));
  EXPECT_EQ(Send("Get_FKRelease"), "OK:5");
  EXPECT_THAT(Simulator().Received(), IsEmpty());
}

// What a claim command does before it sends, on the installation's registry:
// the organisation's database and certificate by organisation number, then
// one exchange with the simulator over TLS with that certificate.
TEST_F(ClaimsEndToEndTest, ACommandsDataModuleReachesTheDatabaseAndTheAgencyOfTheInstallation) {
  testing::ExchangeHarness harness;
  // The module looks things up in the process registry, so that registry must be the
  // installation's before SetCertificateAndDatabase runs.
  OpenProcessRegistry(sharedInstallation->Registry());
  auto module = harness.Module();
  std::string reply;
  const std::string command = "/" + SubmitBasket("4001");
  // Looks up the organisation's database and certificate by organisation number; the certificate
  // matching Simulator().Serial() shows the installation's certificate was chosen, and any failure
  // text is in reply.
  const std::optional<std::string> certificate = module->SetCertificateAndDatabase(command, &reply, "5566778899");
  ASSERT_TRUE(certificate) << reply;
  // The connection string must be set before DataModuleSoapClient builds a client from this module
  // at 269.
  ASSERT_TRUE(module->SetConnectionString(&reply)) << reply;
  EXPECT_EQ(*certificate, Simulator().Serial());
  ExchangeValues values{.certificateSerial = *certificate};

  const CommandCipher cipher(DefaultCommandKey());
  // When the certificate password is needed, it is decoded with the default command key, the same
  // key the commands are enciphered with.
  TandenTransport transport(
      ReadTransportSettings(), [&cipher](std::string_view passwd) { return DecodeCertificatePassword(cipher, passwd); },
      harness.Reporting());
  TandenSoapClient client = DataModuleSoapClient(*module, values, transport);
  const auto port = tanden::OpenTandenPort(client);
  // The request id is fixed so the reply can be checked to echo it.
  const auto request =
      fksim::testing::ClinicRequest<tanden::TestConnectivityRequest>("5e0c8a52-0000-4000-8000-000000000001", "123456");
  EXPECT_EQ(port->TestConnectivity(request).requestId, request.requestId);

  const std::vector<testing::SimulatorRequest> received = Simulator().Received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].operation, "FK.TV.TestConnectivity");
  // The simulator records the TLS client certificate's serial most significant byte first, so it
  // is compared with that form rather than Serial().
  EXPECT_EQ(received[0].clientSerial, Simulator().SerialMostSignificantFirst());
  EXPECT_THAT(received[0].outcome, ::testing::Not(::testing::HasSubstr("fault")));
}

// What the cash desk sends for the basket being paid: every claim value in
// the command itself.
std::string CashDeskCommand(const std::string& name, const std::string& treatments,
                            const std::string& connectionString) {
  // Builds the comma-separated key=value command; the treatment keys are spliced in before the
  // connection string, which comes last.
  return name +
         ",orgnr=5566778899,clinic_id=123456,dentist_id=19130313-1313,user_id=19121212-1212,patientnr=1001,"
         "kundkorgnr=4001,late_reason=,social_security_number=195001011236," +
         treatments + ",connectionstring=" + connectionString;
}

TEST_F(ClaimsEndToEndTest, TheCashDeskValidatesFromTheCommandAlone) {
  // Two treatments priced 1050 and 650; the expected claim_amount of 1700.00 is their sum, 1050 +
  // 650.
  const std::string two =
      "treatments=2,diagnosis1=1011,treatment1=101,tooth1=na,position1=na,datum1=2026-11-02,pris1=1050,"
      "diagnosis2=3041,treatment2=301,tooth2=16,position2=16,datum2=2026-11-02,pris2=650,referral2=T";
  for (const char* name : {"Kassa_Validate_Claim", "Check_Kassa_Validate_Claim"}) {
    SCOPED_TRACE(name);
    // Reset in each pass so that the single received request and the zero FK rows belong to this
    // command name alone.
    sharedInstallation->Reset();
    EXPECT_EQ(SendEncrypted(CashDeskCommand(name, two, sharedInstallation->ConnectionString())),
              "OK: claim_amount=1700.00");
    const auto received = Simulator().Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].operation, "FK.TV.ValidateClaim.v4");
    EXPECT_EQ(received[0].clinicId, "123456");
    // The command's tooth value "na" must reach the agency as NA, and referral2=T as true.
    EXPECT_THAT(received[0].message, ::testing::HasSubstr("<tooth>NA</tooth>"));
    EXPECT_THAT(received[0].message, ::testing::HasSubstr("<referral>true</referral>"));
    // Nothing is journaled or written for the cash desk.
    EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FK"), "0");
  }

  struct Case {
    std::string treatments;
    std::string reply;
  } refused[] = {
      // Nothing to validate: nothing sent, no reply line.
      {"treatments=0", ""},
      {"treatments=1,treatment1=101,datum1=2026-11-02,pris1=1050",
       "ERROR: Diagnoskod måste väljas för terapin 101 skall kunna skickas till Försäkringskassan"},
      {"treatments=1,treatment1=101,alternate_treatment1=302,datum1=2026-11-02,pris1=1050",
       "ERROR: Diagnoskod måste väljas för den alternativa terapin 302 för att den ska kunna skickas till "
       "Försäkringskassan"},
      {"treatments=1,diagnosis1=1011,treatment1=101,datum1=2026-11-02,pris1=1050,CHECKUSAGE=2",
       "ERROR: Då checkar används måste information om antal obehandlade tänder skickas till FK.\r"
       "Kontrollera att detta är ifyllt på Status-fliken i Tolva/Runa!"},
  };
  // Each case is refused before anything is sent: the simulator's log stays empty, and
  // treatments=0 gives an empty reply.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.treatments);
    sharedInstallation->Reset();
    EXPECT_EQ(Send(CashDeskCommand("Kassa_Validate_Claim", c.treatments, sharedInstallation->ConnectionString())),
              c.reply);
    EXPECT_THAT(Simulator().Received(), IsEmpty());
  }

  // FK's refusal of a line, and an answer without an amount, are errors.
  sharedInstallation->Reset();
  // With the simulator's default answers, treatment 999 is denied, and the reply is the item
  // number and FK's comment ending in \r.
  const std::string denied = "treatments=1,diagnosis1=1011,treatment1=999,datum1=2026-11-02,pris1=100";
  EXPECT_EQ(Send(CashDeskCommand("Kassa_Validate_Claim", denied, sharedInstallation->ConnectionString())),
            "ERROR: 1 Åtgärd 999 ersätts inte\r");
  // The next ValidateClaim answer is an approval, status A, with no claim-amount element, which
  // the command must report as an error.
  Simulator().Answer("FK.TV.ValidateClaim.v4",
                     R"(<FK.TV.ValidateClaimResponse.v4 request-id="{request-id}"><pre-assessment-flag>false)"
                     R"(</pre-assessment-flag><claim-status>A</claim-status></FK.TV.ValidateClaimResponse.v4>)");
  const std::string one = "treatments=1,diagnosis1=1011,treatment1=101,datum1=2026-11-02,pris1=1050";
  EXPECT_EQ(Send(CashDeskCommand("Kassa_Validate_Claim", one, sharedInstallation->ConnectionString())),
            "ERROR: Försäkringskassans svar saknar ersättningsbelopp.");
}

class ClaimsEndToEndRelease4Test : public ClaimsEndToEndTest {
 protected:
  // This suite starts its own installation at FK release 4 with no extra environment, instead of
  // the default release 5.
  static void SetUpTestSuite() { StartInstallation({.fkRelease = 4, .environment = {}}); }
};

TEST_F(ClaimsEndToEndRelease4Test, EveryTestStartsFromTheInstallationsReleaseAndRows) {
  EXPECT_EQ(Send("Get_FKRelease"), "OK:4");
  sharedInstallation->SetFKRelease(5);
  // Both the release change and the basket row change must be undone by Reset, which restores
  // release 4 and the row's empty FKLOPNR.
  sharedInstallation->Execute("UPDATE M_KUNDKORG SET FKLOPNR = 77 WHERE KUNDKORGNR = 4001");
  sharedInstallation->Reset();

  EXPECT_EQ(Send("Get_FKRelease"), "OK:4");
  EXPECT_EQ(sharedInstallation->Value("SELECT FKLOPNR FROM M_KUNDKORG WHERE KUNDKORGNR = 4001"), "");
}

}  // namespace
}  // namespace vardbro
