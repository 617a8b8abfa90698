#include "operations/exchange/agency_exchange.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "command/certificate_password.h"
#include "db/journal/fk_journal.h"
#include "db/odbc/transaction.h"
#include "support/data_module_harness.h"
#include "support/exchange_harness.h"
#include "support/recording_soap_server.h"

namespace vardbro {
namespace {

using std::chrono::hours;
using testing::RecordingSoapServer;
using testing::WriteFile;

constexpr const char* kEarlierError = "ERROR: förra försöket";

// FK's refusal of a request.
const std::string kFaultEnvelope = RecordingSoapServer::Envelope(
    "<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason><env:Text xml:lang=\"sv\">"
    "Valideringsfel</env:Text></env:Reason><env:Detail><FK.TV.ErrorResponse xmlns=\"urn:fk-test\" "
    "request-id=\"1\"><error><error-code>17</error-code><error-text>Ogiltigt klinik-id</error-text>"
    "<error-details>42</error-details></error></FK.TV.ErrorResponse></env:Detail></env:Fault>");

// The request-id attribute of a request body.
std::string RequestIdOf(const std::string& body) {
  constexpr std::string_view kAttribute = "request-id=\"";
  const size_t start = body.find(kAttribute);
  if (start == std::string::npos) return {};
  const size_t from = start + kAttribute.size();
  return body.substr(from, body.find('"', from) - from);
}

// One exchange on which a batch run sends one request after another (a
// patient checked, registered and checked again; forms sent again under the
// journal rows of their earlier attempts), against an FK endpoint of the
// test's own and a practice database whose journal holds two rows of failed
// earlier attempts (7 and 8).
class AgencyExchangeJournalTest : public testing::UpgradedDatabaseSuite {
 protected:
  enum class Answer { Receipt, Fault, NoAnswer };

  AgencyExchangeJournalTest() {
    std::filesystem::create_directories(harness_.directory / "certs" / "MY");
    WriteFile(harness_.directory / "certs" / "MY" / "klinik.p12",
              server_.ClinicAuthority()
                  .Issue({.commonName = "Klinik",
                          .serialDer = "\xA0\x02\x01",
                          .notAfter = harness_.Clock().Now() + hours(24 * 400)})
                  .Pkcs12(""));
    sharedDatabase->Execute(
        "DELETE FROM FKMESSAGES; DELETE FROM FK; DELETE FROM FIELDCOUNTERS WHERE TABLENAME = 'FK';"
        "INSERT INTO FK (FKLOPNR, REQUESTID, MESSAGESTATUS) VALUES (7, 'earlier-7', '" +
        std::string(kEarlierError) + "'), (8, 'earlier-8', '" + kEarlierError + "')");
    // While a request is in flight its journal row carries the error of an
    // earlier attempt, which FK's answer to it makes obsolete.
    server_.SetAnswer([this](const httplib::Request& request, httplib::Response& response) {
      sharedDatabase->Execute("UPDATE FK SET MESSAGESTATUS = '" + std::string(kEarlierError) + "' WHERE REQUESTID = '" +
                              RequestIdOf(request.body) + "'");
      switch (answer_) {
        case Answer::Receipt:
          response.set_content(RecordingSoapServer::Envelope("<FK.TV.ReceiptResponse xmlns=\"urn:fk-test\" "
                                                             "request-id=\"svar\"/>"),
                               "application/soap+xml; charset=utf-8");
          break;
        case Answer::Fault:
          response.status = 500;
          response.set_content(kFaultEnvelope, "application/soap+xml; charset=utf-8");
          break;
        case Answer::NoAnswer:
          response.status = 503;
          response.set_content("<html>Underhåll</html>", "text/html");
          break;
      }
    });
    exchange_.Module().connectionString = sharedDatabase->ConnectionString();
    std::string reply;
    if (!exchange_.Module().SetConnectionString(&reply)) throw std::runtime_error("cannot connect: " + reply);
    exchange_.UseCertificate("0102a0");
  }

  static tanden::GetMessageRequest Request(const std::string& requestId) {
    tanden::GetMessageRequest request;
    request.requestId = requestId;
    request.clinicId = tanden::Decimal("42");
    return request;
  }

  // Sends `request` on the exchange as a step of the run does, FK answering
  // as `answer`; a step that got FK's answer records `status` on its journal
  // row as its write-back would. Gives the step's reply.
  Reply Step(const tanden::GetMessageRequest& request, Answer answer, const std::string& status = "") {
    answer_ = answer;
    return exchange_.Run(Reply::Ok(), [&](Reply& reply) {
      exchange_.Port().GetMessageText(request);
      if (!status.empty()) {
        Transaction write(exchange_.Module().database2);
        UpdateJournalRowAfterSend(exchange_.Module(), exchange_.JournalNumber(), "OK:", status, 0, "");
        write.Commit();
      }
      return reply;
    });
  }
  Reply NewRowStep(const std::string& requestId, Answer answer, const std::string& status = "") {
    const tanden::GetMessageRequest request = Request(requestId);
    exchange_.OpenJournal(request, false, 0);
    return Step(request, answer, status);
  }
  Reply EarlierRowStep(int32_t journal, Answer answer) {
    const tanden::GetMessageRequest request = Request("earlier-" + std::to_string(journal));
    exchange_.ReuseJournal(request, journal);
    return Step(request, answer);
  }

  // "FKLOPNR:MESSAGESTATUS" of every journal row, in number order.
  std::string Statuses() const {
    return sharedDatabase->Scalar(
        "SELECT string_agg(FKLOPNR || ':' || COALESCE(MESSAGESTATUS, '-'), ' | ' ORDER BY FKLOPNR) FROM FK");
  }

  testing::ExchangeHarness harness_;
  CommandCipher cipher_{DefaultCommandKey()};
  RecordingSoapServer server_;
  Answer answer_ = Answer::Receipt;
  TandenTransport transport_{server_.SettingsTrustingIt(harness_.directory.Path()),
                             [this](std::string_view passwd) { return DecodeCertificatePassword(cipher_, passwd); },
                             harness_.Reporting()};
  AgencyServices services_{harness_.Owner(), transport_, cipher_, [] { return 5; }};
  CommandContext context_;
  AgencyExchange exchange_{services_, context_, FailurePolicy{.handlerName = "JournalSteps"}};
};

TEST_F(AgencyExchangeJournalTest, EachAnswerClearsTheStatusOfItsOwnJournalRowAndNoOther) {
  // Check, register, check again: three rows, each cleared by its own answer
  // before its write-back.
  EXPECT_FALSE(NewRowStep("check-1", Answer::Receipt, "Kontrollerad").Failed());
  EXPECT_EQ(exchange_.JournalNumber(), 1);
  NewRowStep("register-1", Answer::Receipt, "Registrerad");
  NewRowStep("check-2", Answer::Receipt, "Kontrollerad");
  EXPECT_EQ(exchange_.JournalNumber(), 3);
  const std::string earlier = std::string("7:") + kEarlierError + " | 8:" + kEarlierError;
  EXPECT_EQ(Statuses(), "1:Kontrollerad | 2:Registrerad | 3:Kontrollerad | " + earlier);

  // Sent again under the row of its earlier attempt: FK's answer clears that
  // row, not the row of the step before.
  EarlierRowStep(7, Answer::Receipt);
  EXPECT_EQ(exchange_.JournalNumber(), 7);
  EXPECT_EQ(Statuses(), std::string("1:Kontrollerad | 2:Registrerad | 3:Kontrollerad | 7: | 8:") + kEarlierError);

  // FK refuses the next one: its refusal is recorded on its own row only.
  EXPECT_TRUE(EarlierRowStep(8, Answer::Fault).Failed());
  const std::string refused = sharedDatabase->Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 8");
  EXPECT_NE(refused, kEarlierError);
  EXPECT_NE(refused, "");
  EXPECT_EQ(Statuses(), "1:Kontrollerad | 2:Registrerad | 3:Kontrollerad | 7: | 8:" + refused);

  // A request without a journal row of its own (a validation at the cash
  // desk) clears nothing when FK answers.
  const tanden::GetMessageRequest unjournaled = Request("validate-1");
  exchange_.Track(unjournaled);
  Step(unjournaled, Answer::Receipt);
  EXPECT_EQ(Statuses(), "1:Kontrollerad | 2:Registrerad | 3:Kontrollerad | 7: | 8:" + refused);

  // A send FK never answered after the successful ones: its failure goes on
  // its own new row, the rows before it stay as their answers left them.
  EXPECT_TRUE(NewRowStep("check-3", Answer::NoAnswer).Failed());
  EXPECT_EQ(exchange_.JournalNumber(), 4);
  const std::string lost = sharedDatabase->Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 4");
  EXPECT_NE(lost, kEarlierError);
  EXPECT_EQ(Statuses(), "1:Kontrollerad | 2:Registrerad | 3:Kontrollerad | 4:" + lost + " | 7: | 8:" + refused);
  EXPECT_EQ(server_.Received().size(), 7u);
}

TEST_F(AgencyExchangeJournalTest, ANewRequestHasNoJournalRowUntilItIsGivenOne) {
  NewRowStep("check-1", Answer::Receipt, "Kontrollerad");
  const tanden::GetMessageRequest next = Request("check-2");
  exchange_.Track(next);
  EXPECT_EQ(exchange_.JournalNumber(), 0);
  // Its failure before a row was opened gets a row of its own.
  EXPECT_TRUE(exchange_.Run(Reply::Ok(), [](Reply&) -> Reply { throw std::runtime_error("Kunder saknas"); }).Failed());
  EXPECT_EQ(sharedDatabase->Scalar("SELECT MESSAGESTATUS FROM FK WHERE FKLOPNR = 1"), "Kontrollerad");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT REQUESTID FROM FK WHERE FKLOPNR = 2"), "check-2");
}

}  // namespace
}  // namespace vardbro
