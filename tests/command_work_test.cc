// The command's work and the units that stand on their own, on the demo
// clinic's database through a real exchange: a handler's failure rolls back
// exactly the work it had not committed, while the journal's number and its
// record of the failure stay.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "db/query/statement_runner.h"
#include "operations/exchange/agency_exchange.h"
#include "support/in_process_agency.h"
#include "support/installation.h"

namespace vardbro {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class CommandWorkTest : public testing::InstallationSuite {
 protected:
  // The program's own scheduler must not use the journal meanwhile.
  static void SetUpTestSuite() { StartInstallation({.fkRelease = 5, .environment = {}, .schedulerIdle = true}); }
  void SetUp() override {
    InstallationSuite::SetUp();
    agency_ = std::make_unique<testing::InProcessAgency>(*sharedInstallation);
  }

  // Runs `body` as the handler of a command of the demo clinic, connected,
  // and ends the command's exchange.
  Reply Handle(const std::function<Reply(AgencyExchange& exchange)>& body) {
    CommandContext context;
    CommandRequest command{sharedInstallation->ClinicCommand("Proc_Units", {}), context};
    AgencyExchange exchange(agency_->Services(), command,
                            {.handlerName = "Proc_Units", .failureSentence = "Det gick inte att skicka till FK!"});
    return exchange.Run(Reply::Ok(), [&](Reply&) -> Reply {
      if (Stop stop = exchange.Connect()) return *stop;
      return body(exchange);
    });
  }
  // Marks an event of basket 4001 as sent, on the command's connection.
  static void MarkSent(AgencyExchange& exchange, int handelsenr) {
    RunStatement(exchange.Module().database1, "UPDATE M_HANDELSE SET SKICKADTILLFK = 'T' WHERE HANDELSENR = ?",
                 {BoundValue::Integer(handelsenr)});
  }
  static std::string Marked() {
    return sharedInstallation->Value(
        "SELECT COALESCE(string_agg(HANDELSENR::text, ',' ORDER BY HANDELSENR), '') FROM M_HANDELSE "
        "WHERE SKICKADTILLFK IS NOT NULL");
  }
  static std::string JournalCounter() {
    return sharedInstallation->Value(
        "SELECT COALESCE(MAX(COUNTER), 0) FROM FIELDCOUNTERS WHERE TABLENAME = 'FK' AND FIELDNAME = 'LOPNR'");
  }

  std::unique_ptr<testing::InProcessAgency> agency_;
};

TEST_F(CommandWorkTest, AFailureAfterTheCounterKeepsTheNumberUndoesTheCommandsWorkAndJournalsTheFailure) {
  const int before = std::stoi(JournalCounter());
  int32_t journal = 0;
  const Reply reply = Handle([&](AgencyExchange& exchange) -> Reply {
    MarkSent(exchange, 1);
    MarkSent(exchange, 2);
    tanden::TandenMessageType request;
    request.requestId = "units-request-1";
    journal = exchange.OpenJournal(request, false, 0);
    throw std::runtime_error("the write-back failed");
  });

  EXPECT_TRUE(reply.Failed());
  EXPECT_THAT(reply.WireText(), StartsWith("ERROR: Det gick inte att skicka till FK!\r\r"));
  EXPECT_THAT(reply.WireText(), HasSubstr("the write-back failed"));
  EXPECT_EQ(journal, before + 1);
  EXPECT_EQ(JournalCounter(), std::to_string(journal));  // the counter's unit is its own
  EXPECT_EQ(Marked(), "");                               // the command's work is undone
  const auto row =
      sharedInstallation->Row("SELECT REQUESTID, MESSAGESTATUS FROM FK WHERE FKLOPNR = " + std::to_string(journal));
  EXPECT_EQ(row.at("requestid"), "units-request-1");
  EXPECT_THAT(row.at("messagestatus"), HasSubstr("error raised, with message: the write-back failed"));
  EXPECT_EQ(sharedInstallation->Value("SELECT COUNT(*) FROM FK WHERE REQUESTID = 'units-request-1'"), "1");
}

TEST_F(CommandWorkTest, WorkTheHandlerCommittedStaysAndWorkItLeftUncommittedEndsWithTheExchange) {
  const Reply failed = Handle([&](AgencyExchange& exchange) -> Reply {
    MarkSent(exchange, 3);
    exchange.CommitWork();
    throw std::runtime_error("after the commit");
  });
  EXPECT_TRUE(failed.Failed());
  EXPECT_EQ(Marked(), "3");

  const Reply answered = Handle([&](AgencyExchange& exchange) -> Reply {
    MarkSent(exchange, 4);
    return Reply::Ok();
  });
  EXPECT_FALSE(answered.Failed());
  EXPECT_EQ(Marked(), "3");

  const Reply refused = Handle([&](AgencyExchange& exchange) -> Reply {
    MarkSent(exchange, 5);
    exchange.RollBackWork();
    exchange.CommitWork();  // nothing left to commit
    return Reply::Error("refused");
  });
  EXPECT_TRUE(refused.Failed());
  EXPECT_EQ(Marked(), "3");
}

}  // namespace
}  // namespace vardbro
