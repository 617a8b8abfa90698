// What a clinic's years of journal cost a command: the real vardbro (the
// build this tool was built with) on an installation of its own, sent
// "Check_Patient" and "Timer_FetchAllMessages" for a journaled request over
// HTTP, one at a time, first with the demo clinic's empty journal, then with
// 500,000 journal rows (FK, each with an archived text in FKMESSAGES, every
// second one with its delivered answer in FKSVAR, one in a hundred with a
// stored claim answer in CLAIMHEAD), and once more with those rows but
// without the indexes the schema upgrade gives the journal's look-ups.
// "Get_Version", which reads no database, shows the machine's own drift.
// Prints each command's median time and its ratio to the empty journal's;
// asserts nothing, exits with 1 when a command failed.
//
//   vardbro_journal_bench [--rounds N]   (commands of each kind per phase, default 100)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support/bench_main.h"
#include "db/odbc/connection.h"
#include "db/schema/schema_scripts.h"
#include "support/installation.h"

namespace vardbro::journal_bench {
namespace {

constexpr int kJournalRows = 500000;
constexpr int kFirstFillerNumber = 10000000;
constexpr int kWarmUpRounds = 10;

struct Command {
  std::string name;
  std::string text;
};

// The median time of `rounds` sends of the command, in milliseconds; a
// reply that is not "OK:" throws.
double MedianMilliseconds(const testing::Installation& installation, const Command& command, int rounds) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const Clock::time_point start = Clock::now();
    const std::string reply = installation.Send(command.text);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (!reply.starts_with("OK:")) throw std::runtime_error(command.name + " failed: " + reply);
  }
  std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
  return times[static_cast<size_t>(rounds / 2)];
}

std::vector<double> Phase(const testing::Installation& installation, const std::vector<Command>& commands, int rounds) {
  std::vector<double> medians;
  for (const Command& command : commands) medians.push_back(MedianMilliseconds(installation, command, rounds));
  return medians;
}

// Journal rows as years of a clinic's work leave them, numbered far above
// the program's own.
void FillJournal(testing::TestDatabase& database) {
  const std::string numbers = "generate_series(" + std::to_string(kFirstFillerNumber) + ", " +
                              std::to_string(kFirstFillerNumber + kJournalRows - 1) + ") AS n";
  database.Execute(
      "INSERT INTO FK (FKLOPNR, REQUESTID, FKMESSAGE, MESSAGESTATUS, TID, KLINIKNR, QUICKREQUESTCOUNT, PATIENTNR, "
      "TERAPIER) SELECT n, md5(n::text)::uuid::text, 'OK:', NULL, now() - n % 1000000 * interval '1 minute', "
      "CASE WHEN n % 3 = 0 THEN NULL ELSE 1 END, CASE n % 3 WHEN 0 THEN NULL WHEN 1 THEN 2007 ELSE 1004 END, 1001, "
      "'101,301' FROM " +
      numbers);
  database.Execute(
      "INSERT INTO FKMESSAGES (FKLOPNR, LOPNR, REQUESTID, RIKTNING, DATUM, MEDDELANDE) "
      "SELECT FKLOPNR, 1, REQUESTID, 1, TID, 'OK:' FROM FK WHERE FKLOPNR >= " +
      std::to_string(kFirstFillerNumber));
  database.Execute(
      "INSERT INTO FKSVAR (SVARNR, MOTTAGEN, ORGNR, KLINIKID, REQUESTID, SVARSTYP, STATUS, FORSOK, KLAR, SVAR) "
      "SELECT FKLOPNR, TID, '5566778899', '123456', REQUESTID, 'SubmitClaimResponse.v4', 'A', 0, TID, "
      "'<SubmitClaimResponse.v4/>' FROM FK WHERE FKLOPNR >= " +
      std::to_string(kFirstFillerNumber) + " AND FKLOPNR % 2 = 0");
  database.Execute(
      "INSERT INTO CLAIMHEAD (FKLOPNR, FKGODKAND, STATUS, CLAIMID, CLAIMAMOUNT, PROCESSEDCOUNT, PROCESSEDMESSAGE) "
      "SELECT FKLOPNR, 'T', 'A', '500000001', 100, 100, 'OK' FROM FK WHERE FKLOPNR >= " +
      std::to_string(kFirstFillerNumber) + " AND FKLOPNR % 100 = 0");
  // As the server's own statistics would have it after years of growth.
  database.Execute("VACUUM ANALYZE FK");
  database.Execute("VACUUM ANALYZE FKMESSAGES");
  database.Execute("VACUUM ANALYZE FKSVAR");
  database.Execute("VACUUM ANALYZE CLAIMHEAD");
}

void DropLookupIndexes(testing::TestDatabase& database) {
  for (const LookupIndex& index : ScriptsFor(Dialect::PostgreSQL).lookupIndexes) {
    database.Execute("DROP INDEX " + index.name);
  }
}

int Run(int rounds) {
  testing::Installation installation;
  testing::TestDatabase& database = installation.Database();
  // The demo clinic's event log would add the same entries to every phase.
  database.Execute("UPDATE FIELDCOUNTERS SET COUNTER = 0 WHERE TABLENAME = 'Sirka' AND FIELDNAME = 'Loggining_RT'");

  std::vector<Command> commands = {
      {"Get_Version", "Get_Version"},
      {"Check_Patient", installation.ClinicCommand("Check_Patient", {{"patientnr", "1001"}})},
  };
  for (int i = 0; i < kWarmUpRounds; ++i) Phase(installation, commands, 1);
  // The cash desk asks for the answer to a request the journal holds.
  const std::string requestId = database.Scalar("SELECT REQUESTID FROM FK ORDER BY FKLOPNR DESC LIMIT 1");
  commands.push_back(
      {"Timer_FetchAllMessages",
       installation.ClinicCommand("Timer_FetchAllMessages", {{"requestid", requestId}, {"user_id", "19121212-1212"}})});
  Phase(installation, {commands.back()}, kWarmUpRounds);

  std::printf(
      "A command's time with an empty journal and with %d journal rows; vardbro %s build, over HTTP, one "
      "command at a time, median of %d\n\n",
      kJournalRows, VARDBRO_BENCH_BUILD_TYPE, rounds);
  const std::vector<double> empty = Phase(installation, commands, rounds);
  FillJournal(database);
  const std::vector<double> full = Phase(installation, commands, rounds);
  DropLookupIndexes(database);
  const std::vector<double> bare = Phase(installation, commands, rounds);

  std::printf("command                 empty ms  %dk rows ms  ratio   without the look-up indexes: ms  ratio\n",
              kJournalRows / 1000);
  for (size_t i = 0; i < commands.size(); ++i) {
    std::printf("%-22s  %8.2f  %11.2f  %5.2f   %31.2f  %5.2f\n", commands[i].name.c_str(), empty[i], full[i],
                full[i] / empty[i], bare[i], bare[i] / empty[i]);
  }
  std::printf("\ngoal: ratio <= 1.10 with %d rows\n", kJournalRows);
  return 0;
}

}  // namespace
}  // namespace vardbro::journal_bench

int main(int argc, char** argv) {
  return vardbro::bench::RunSized(argc, argv, "vardbro_journal_bench", "--rounds", 100, vardbro::journal_bench::Run);
}
