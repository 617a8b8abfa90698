/*
 * Exercises the schema check end to end against a PostgreSQL test database. The harness connects a
 * data module, which runs the check and keeps its SchemaCheckResult in lastSchemaCheck. The tests
 * build an old or an already upgraded database, connect, and then read the resulting tables,
 * columns, indexes and query plans through information_schema, pg_indexes and EXPLAIN. They also
 * cover a failing script, a failing GO batch put to the operator, and what the probes answer when
 * a table, column or connection is missing.
 */
#include "db/schema/check_and_update_db.h"

#include <gtest/gtest.h>

#include <cctype>

#include "db/journal/counters.h"
#include "db/odbc/transaction.h"
#include "db/schema/schema_probes.h"
#include "db/schema/script_runner.h"
#include "support/data_module_harness.h"

namespace vardbro {
namespace {

using testing::TestDatabase;

// Matches names the way the catalog stores them, so callers pass lower-case names such as
// "fkbetclaim"; a mixed-case name finds no row.
std::string ColumnType(TestDatabase& database, const std::string& table, const std::string& column) {
  return database.Scalar("SELECT data_type FROM information_schema.columns WHERE table_name = '" + table +
                         "' AND column_name = '" + column + "'");
}

// One harness per test; the connects within a test share it, so Reported sees messages logged by
// any of them.
class SchemaUpgradeTest : public ::testing::Test {
 protected:
  testing::DataModuleHarness harness_;
};

TEST_F(SchemaUpgradeTest, AnOldDatabaseIsBroughtUpToDateAndThenOnlyProbed) {
  TestDatabase database;
  // An old database: CLAIMHEAD and FK_STB do not exist yet, so nearly every step has work to do,
  // and the inserted rows show what survives the rebuilds.
  database.Execute(
      "INSERT INTO FKBETCLAIM VALUES (12345678901, 'C1', 10.5);"
      "INSERT INTO FKBETALNING (PAYMENTID, DATUM) VALUES (42, '2024-01-02');"
      "INSERT INTO M_VERIFIKATION (VERIFIKATIONNR) VALUES (1);"
      "INSERT INTO FIELDCOUNTERS VALUES ('Sirka', 'Bokforing_RT_Aktiv', 1)");

  auto module = harness_.Connected(database);
  const SchemaCheckResult& first = module->lastSchemaCheck;
  EXPECT_EQ(first.error, "");
  // Sixteen step changes (counting the MAXSTBAMOUNT setting, with JournalColumns adding only
  // QUICKREQUESTCOUNT) plus four lookup indexes make 20.
  EXPECT_EQ(first.changes.size(), 20u);  // step 6 finds PATIENTNR added by step 4
  for (const std::string& change : first.changes) EXPECT_EQ(change.find("failed"), std::string::npos) << change;

  EXPECT_EQ(ColumnLengthProbe(module->columnLengthQuery, "FKHIGHCOSTCONTRACT", "CONTRACT_ID"), 8);
  EXPECT_EQ(ColumnType(database, "fkbetclaim", "paymentid"), "character varying");
  // The row survives the rebuild: the numeric PAYMENTID comes back as text, and 10.5 reads as
  // 10.50 under decimal(10,2).
  EXPECT_EQ(database.Scalar("SELECT PAYMENTID || '/' || CLAIMAMOUNT FROM FKBETCLAIM"), "12345678901/10.50");
  // The rebuilt FKBETALNING keeps PAYMENTID 42 and gives the new MAKULERAD column F, so the
  // concatenation reads 42F.
  EXPECT_EQ(database.Scalar("SELECT PAYMENTID || MAKULERAD FROM FKBETALNING"), "42F");
  EXPECT_EQ(ColumnType(database, "m_kundkorg", "claimamount"), "numeric");
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM FK_STB"), "28");
  EXPECT_EQ(database.Scalar("SELECT KORTBESKRIVNING FROM FK_STB WHERE LOPNR = 5"), "Cystisk fibros ");
  EXPECT_EQ(database.Scalar("SELECT KOD || BESKRIVNING FROM FK_STB WHERE LOPNR = 25"),
            "8100Har ett varaktigt behov av omfattande vård- och omsorgsinsatser och som kommunen har hälso- och "
            "sjukvårdsansvar för enligt 18 § första stycket hälso- och sjukvårdslagen (1982:763)");
  EXPECT_EQ(database.Scalar("SELECT string_agg(TYP || ' ' || BESKRIVNING, ';' ORDER BY TYP) FROM FK_STB_TYP"),
            "1 STB - Patientgrupper;2 Tandvård pga. långvarig sjukdom;3 Nödvändig tandvård");
  // Existing rows keep NULL in a column added with a default, as on SQL Server.
  EXPECT_EQ(database.Scalar("SELECT COALESCE(IGNORE_ABOMANG, 'null') FROM M_VERIFIKATION"), "null");
  // Columns from the steps' scripts, each checked through the same probe the check itself uses.
  for (const auto& [table, column] : {std::pair{"FK", "QUICKREQUESTCOUNT"},
                                      {"FK", "TERAPIER"},
                                      {"CLAIMHEAD", "PROCESSEDMESSAGE"},
                                      {"CLAIMLINES", "REIMBURSMENTCOMMENT"},
                                      {"TPTERAPI", "REFERRAL"},
                                      {"TRKLINIK", "DEFAULTMAKKONTO"},
                                      {"PATFHPSTB", "INTYG"},
                                      {"PATFHBSTBAVSEENDE", "KOD"},
                                      {"PATFHB", "SKICKADTILLFK"},
                                      {"FKMESSAGES", "MEDDELANDE"},
                                      {"M_BOKFORINGRAD_RT", "HANDELSEID"},
                                      {"M_HANDELSE", "SKICKADTILLFK"},
                                      {"FKHIGHCOSTCONTRACT", "STBID"},
                                      {"FKSVAR", "SVAR"},
                                      {"FKSANDNING", "TAGEN"}}) {
    EXPECT_TRUE(ColumnExists(module->probeQuery, table, column)) << table << "." << column;
  }
  EXPECT_EQ(GetDataText(*module, "FKSETTINGS", "MAXSTBAMOUNT"), 600);
  EXPECT_TRUE(module->postingSwitchedOn);
  EXPECT_TRUE(module->periodMappingsExist);
  EXPECT_TRUE(module->bookkeepingFlags.bookkeepingAllowed);

  // The next check only looks; a changed setting stays.
  SetDataText(*module, "FKSETTINGS", "MAXSTBAMOUNT", 750);
  // The number of columns in the whole database before the second check, to show that the check
  // adds none.
  const std::string tables = database.Scalar("SELECT COUNT(*) FROM information_schema.columns");
  // Always forces a check that an ordinary connect after a completed one would skip, as the
  // failure test shows at its end.
  auto again = harness_.Connected(database, SchemaCheckMode::Always);
  EXPECT_TRUE(again->lastSchemaCheck.ran);
  EXPECT_TRUE(again->lastSchemaCheck.changes.empty());
  EXPECT_EQ(again->lastSchemaCheck.error, "");
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM information_schema.columns"), tables);
  EXPECT_EQ(GetDataText(*again, "FKSETTINGS", "MAXSTBAMOUNT"), 750);
  EXPECT_EQ(database.Scalar("SELECT COUNT(*) FROM FK_STB"), "28");
}

TEST_F(SchemaUpgradeTest, AFailingScriptIsRolledBackLoggedAndEndsTheCheckButNotTheConnect) {
  // Adding PATIENTNR to FK beforehand makes the ClaimHead script, which adds that column too, fail
  // inside its transaction.
  TestDatabase database;
  database.Execute(
      "ALTER TABLE FK ADD PATIENTNR int NULL;"
      "INSERT INTO FIELDCOUNTERS VALUES ('Sirka', 'Bokforing_RT_Aktiv', 1)");
  // Two rounds show that a failed check is tried again on the next connect and fails the same way.
  for (int connect = 0; connect < 2; ++connect) {
    auto module = harness_.Connected(database);  // the connect succeeds, and checks again
    EXPECT_TRUE(module->lastSchemaCheck.ran);
    EXPECT_NE(module->lastSchemaCheck.error.find("patientnr"), std::string::npos) << module->lastSchemaCheck.error;
    EXPECT_FALSE(TableExists(module->probeQuery, "CLAIMHEAD"));
    EXPECT_FALSE(TableExists(module->probeQuery, "CLAIMLINES"));
    EXPECT_FALSE(TableExists(module->probeQuery, "FKMESSAGES"));  // step 12 never ran
    // The check ended before postingSwitchedOn was read, so it stays false even though the switch
    // row holds 1.
    EXPECT_FALSE(module->postingSwitchedOn);
    EXPECT_FALSE(module->periodMappingsExist);
    // The failed transaction is not left open on the connection.
    EXPECT_FALSE(module->database1.InTransaction());
    EXPECT_TRUE(ColumnExists(module->probeQuery, "FKBETCLAIM", "SOCIAL_SECURITY_NUMBER"));  // step 3 ran before
  }
  EXPECT_TRUE(harness_.Reported("0 - Error in CheckAndUpdateDB: "));

  // Once the cause is gone a check completes, and the next connect needs none.
  database.Execute("ALTER TABLE FK DROP COLUMN PATIENTNR");
  auto mended = harness_.Connected(database);
  EXPECT_TRUE(mended->lastSchemaCheck.ran);
  EXPECT_EQ(mended->lastSchemaCheck.error, "");
  EXPECT_TRUE(mended->postingSwitchedOn);
  // A connect after a completed check runs none by default.
  EXPECT_FALSE(harness_.Connected(database)->lastSchemaCheck.ran);
}

TEST_F(SchemaUpgradeTest, TheBookkeepingSwitchIsOnOnlyForExactlyOne) {
  auto database = testing::UpgradedTestDatabase();
  // An empty value deletes the row and inserts none; of the stored values, only 1 switches posting
  // on.
  for (const auto& [value, on] : {std::pair{"", false}, {"0", false}, {"2", false}, {"1", true}}) {
    database->Execute("DELETE FROM FIELDCOUNTERS WHERE TABLENAME = 'Sirka'");
    if (*value != '\0') {
      database->Execute(std::string("INSERT INTO FIELDCOUNTERS VALUES ('Sirka', 'Bokforing_RT_Aktiv', ") + value + ")");
    }
    EXPECT_EQ(harness_.Connected(*database)->postingSwitchedOn, on) << value;
  }
  // Without these tables periodMappingsExist is false, and the column steps for M_VERIFIKATION and
  // M_BOKFORINGRAD_RT skip rather than create them.
  database->Execute("DROP TABLE FKKOPPLINGAR; DROP TABLE M_BOKFORINGRAD_RT; DROP TABLE M_VERIFIKATION");
  auto module = harness_.Connected(*database, SchemaCheckMode::Always);
  EXPECT_FALSE(module->periodMappingsExist);
  EXPECT_TRUE(module->lastSchemaCheck.changes.empty());
  EXPECT_FALSE(TableExists(module->probeQuery, "M_VERIFIKATION"));
}

TEST_F(SchemaUpgradeTest, AFailingBatchIsPutToTheOperator) {
  auto database = testing::UpgradedTestDatabase();
  auto module = harness_.Connected(*database);
  // Three GO batches, with a failing middle one between two that insert FK rows 1 and 2.
  SqlQuery script(module->database1, {"INSERT INTO FK (FKLOPNR) VALUES (1)", "GO", "INSERT INTO NOWHERE VALUES (1)",
                                      "GO", "INSERT INTO FK (FKLOPNR) VALUES (2)", "GO"});
  // Nobody to ask (a service): No, and the question is logged.
  Transaction work(module->database1);
  // Runs inside a transaction so the first batch's row can be rolled back before the second round.
  EXPECT_THROW(RunScriptAsk(module->Owner(), script), std::exception);
  work.Rollback();
  EXPECT_TRUE(harness_.Reported("Följande SQL-fråga resulterade i ett fel\r\rINSERT INTO NOWHERE VALUES (1)\n"));
  EXPECT_TRUE(harness_.Reported("Fortsätta databaskonverteringen ändå?"));

  // An operator who answers yes to every question; the second question recorded is the warning
  // checked below.
  std::vector<std::string> questions;
  harness_.owner.askOperator = [&](const std::string& question) {
    questions.push_back(question);
    return true;
  };
  auto asked = harness_.Connected(*database);
  SqlQuery again(asked->database1, script.SQL());
  Transaction askedWork(asked->database1);
  EXPECT_TRUE(RunScriptAsk(asked->Owner(), again));
  askedWork.Commit();
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[1],
            "OBS! Om databaskonverteringen fortsätter är det inte säkert att programmet fungerar som det "
            "skall!\r\rFortsätta?");
  // With both answers yes, the failing batch is passed over and the batches around it are
  // committed, leaving rows 1 and 2.
  EXPECT_EQ(database->Scalar("SELECT string_agg(FKLOPNR::text, ',' ORDER BY FKLOPNR) FROM FK"), "1,2");
}

TEST_F(SchemaUpgradeTest, TheStoreOfDeliveredAnswersIsAddedOnceWithItsIndex) {
  // A database upgraded before the store existed.
  auto database = testing::UpgradedTestDatabase();
  // Dropping FKSVAR with its indexes leaves only that step and its REQUESTID index to do.
  database->Execute("DROP TABLE FKSVAR");
  auto module = harness_.Connected(*database, SchemaCheckMode::Always);
  EXPECT_EQ(module->lastSchemaCheck.error, "");
  EXPECT_EQ(module->lastSchemaCheck.changes,
            (std::vector<std::string>{"created FKSVAR (delivered answers)", "FKSVAR: index on REQUESTID"}));
  // createFkSvar brings a STATUS index along with the table, while the REQUESTID index comes from
  // the lookup step.
  EXPECT_EQ(
      database->Scalar("SELECT COUNT(*) FROM pg_indexes WHERE tablename = 'fksvar' AND indexdef LIKE '%(status)'"),
      "1");
  database->Execute("INSERT INTO FKSVAR (SVARNR, MOTTAGEN, STATUS, SVAR) VALUES (1, now(), 'P', '<svar/>')");
  // FORSOK gets 0 from its default when the insert leaves it out.
  EXPECT_EQ(database->Scalar("SELECT FORSOK FROM FKSVAR"), "0");

  auto again = harness_.Connected(*database, SchemaCheckMode::Always);
  EXPECT_TRUE(again->lastSchemaCheck.changes.empty());
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM FKSVAR"), "1");
}

// The statement text of a module's query with its named parameters replaced
// by the literal of `value`, for EXPLAIN.
std::string WithLiterals(const SqlQuery& query, const std::string& value) {
  // Each ':' and the letters, digits and underscores after it are replaced by value, and the
  // search resumes after the inserted text, so a ':' inside value is not replaced again. Example:
  // with value 'x', "WHERE A = :ReqId" becomes "WHERE A = 'x'".
  std::string text = query.CommandText();
  for (size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon)) {
    size_t end = colon + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    text.replace(colon, end - colon, value);
    colon += value.size();
  }
  return text;
}

TEST_F(SchemaUpgradeTest, TheJournalsLookUpsGetIndexesOnceAndUseThem) {
  // A database upgraded before the indexes, whose journal has grown.
  auto database = testing::UpgradedTestDatabase();
  // 20000 FK rows, with one FKSVAR and one CLAIMHEAD row for each and QUICKREQUESTCOUNT NULL on
  // even numbers, then ANALYZE so the planner weighs an index against reading the whole table.
  database->Execute(
      "DROP INDEX IX_FK_REQUESTID; DROP INDEX IX_FK_QUICKREQUESTCOUNT; DROP INDEX IX_FKSVAR_REQUESTID;"
      "DROP INDEX IX_CLAIMHEAD_PROCESSEDCOUNT;"
      "INSERT INTO FK (FKLOPNR, REQUESTID, FKMESSAGE, TID, KLINIKNR, QUICKREQUESTCOUNT)"
      "  SELECT n, md5(n::text)::uuid::text, 'OK:', now(), 1, CASE WHEN n % 2 = 0 THEN NULL ELSE 2007 END"
      "  FROM generate_series(1, 20000) n;"
      "INSERT INTO FKSVAR (SVARNR, MOTTAGEN, REQUESTID, SVARSTYP, STATUS, SVAR)"
      "  SELECT FKLOPNR, TID, REQUESTID, 'SubmitClaimResponse.v4', 'A', '<svar/>' FROM FK;"
      "INSERT INTO CLAIMHEAD (FKLOPNR, STATUS, PROCESSEDCOUNT) SELECT FKLOPNR, 'A', 100 FROM FK;"
      "ANALYZE FK; ANALYZE FKSVAR; ANALYZE CLAIMHEAD");

  auto module = harness_.Connected(*database, SchemaCheckMode::Always);
  EXPECT_EQ(module->lastSchemaCheck.error, "");
  // The four indexes come in lookupIndexes order, each as a change of its own.
  EXPECT_EQ(module->lastSchemaCheck.changes,
            (std::vector<std::string>{"FK: index on REQUESTID", "FK: index on QUICKREQUESTCOUNT",
                                      "FKSVAR: index on REQUESTID", "CLAIMHEAD: index on PROCESSEDCOUNT"}));
  EXPECT_TRUE(harness_.Connected(*database, SchemaCheckMode::Always)->lastSchemaCheck.changes.empty());

  // Every look-up the journal answers by request-id or state finds its rows
  // through an index instead of reading the whole table.
  const std::string requestId = "'" + database->Scalar("SELECT REQUESTID FROM FK WHERE FKLOPNR = 4711") + "'";
  for (const std::string& statement :
       {WithLiterals(module->journal.journalRowByRequestId, requestId),
        WithLiterals(module->journal.setMessageStatus, requestId),
        WithLiterals(module->journal.clinicIdOfRequest, requestId),
        WithLiterals(module->journal.pendingQuickRequests, requestId),
        "SELECT SVAR FROM FKSVAR WHERE REQUESTID = " + requestId + " AND SVARSTYP = 'SubmitClaimResponse.v4'",
        std::string("SELECT FKLOPNR FROM CLAIMHEAD WHERE PROCESSEDCOUNT IS NOT NULL AND PROCESSEDCOUNT < 10")}) {
    std::string plan;
    // EXPLAIN returns one plan line per result row; the lines are joined so the plan can be
    // searched for a sequential scan of any of the three tables.
    for (const ResultRow& line : database->Query("EXPLAIN " + statement).rows) plan += line[0].AsString() + "\n";
    EXPECT_EQ(plan.find("Seq Scan on fk"), std::string::npos) << statement << "\n" << plan;
    EXPECT_EQ(plan.find("Seq Scan on fksvar"), std::string::npos) << statement << "\n" << plan;
    EXPECT_EQ(plan.find("Seq Scan on claimhead"), std::string::npos) << statement << "\n" << plan;
  }
}

TEST_F(SchemaUpgradeTest, AnIndexTheAdministratorMadeServesAndOneLedByAnotherColumnDoesNot) {
  auto database = testing::UpgradedTestDatabase();
  // FK_BY_REQUEST leads with REQUESTID and so counts as the FK index; FKSVAR_BY_TYPE leads with
  // SVARSTYP and does not, so only FKSVAR gets a new one.
  database->Execute(
      "DROP INDEX IX_FK_REQUESTID; CREATE INDEX FK_BY_REQUEST ON FK (REQUESTID, TID);"
      "DROP INDEX IX_FKSVAR_REQUESTID; CREATE INDEX FKSVAR_BY_TYPE ON FKSVAR (SVARSTYP, REQUESTID)");
  auto module = harness_.Connected(*database, SchemaCheckMode::Always);
  EXPECT_EQ(module->lastSchemaCheck.changes, std::vector<std::string>{"FKSVAR: index on REQUESTID"});
  // Still a single FK index led by REQUESTID: the check made no second one.
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM pg_indexes WHERE tablename = 'fk' AND indexdef LIKE '%(requestid%'"),
            "1");
}

TEST_F(SchemaUpgradeTest, ProbesSayMissingForAnyFailure) {
  auto database = testing::UpgradedTestDatabase();
  auto module = harness_.Connected(*database);
  // Probes report absence as 0 or false instead of raising.
  EXPECT_EQ(ColumnLengthProbe(module->columnLengthQuery, "NO_TABLE", "X"), 0);
  EXPECT_EQ(ColumnLengthProbe(module->columnLengthQuery, "FK", "NO_COLUMN"), 0);
  EXPECT_EQ(ColumnLengthProbe(module->columnLengthQuery, "FK", "REQUESTID"), 50);
  EXPECT_FALSE(ColumnExists(module->probeQuery, "FK", "NO_COLUMN"));
  // Table and column names are accepted in either case; TID is a column of FK but leads no index
  // on it.
  EXPECT_TRUE(IndexLeadsWith(module->database1, "fk", "fklopnr"));
  EXPECT_FALSE(IndexLeadsWith(module->database1, "FK", "TID"));
  EXPECT_FALSE(IndexLeadsWith(module->database1, "NO_TABLE", "X"));
  // With the connection closed, these probes answer as if the table were missing.
  module->database1.Close();
  EXPECT_FALSE(TableExists(module->probeQuery, "FK"));
  EXPECT_FALSE(IndexLeadsWith(module->database1, "FK", "FKLOPNR"));
}

}  // namespace
}  // namespace vardbro
