/*
 * Exercises SqlQuery against a real test database: parameters of each type are bound and read
 * back, edited and inserted rows are posted, a detail query follows its master, and each run must
 * be given its own parameter values. One TestDatabase serves the whole suite, while each test
 * opens its own Connection and starts from three emptied tables, so tests share no rows. Several
 * tests open a second connection to see what another session sees, which is how stale posts and
 * uncommitted transactions are checked.
 */
#include "db/query/nv_ado_query.h"

#include <gtest/gtest.h>

#include "db/odbc/database_error.h"
#include "db/query/parameter_not_given.h"
#include "support/test_database.h"

namespace vardbro {
namespace {

using testing::TestDatabase;

class QueryTest : public ::testing::Test {
 protected:
  // The database is created once per suite rather than per test; SetUp clears the tables instead.
  static void SetUpTestSuite() { database = new TestDatabase(); }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void SetUp() override {
    connection_.Open(database->ConnectionString());
    // Empties the three tables before every test, so RecordCount and COUNT(*) checks start from
    // zero.
    database->Execute("DELETE FROM FIELDCOUNTERS; DELETE FROM FK; DELETE FROM TRKLINIK");
  }

  static TestDatabase* database;
  Connection connection_;
};

TestDatabase* QueryTest::database = nullptr;

TEST_F(QueryTest, ParametersOfEveryTypeReachTheServerAndFieldsComeBackTyped) {
  SqlQuery insert(connection_,
                  {"INSERT INTO FK (FKLOPNR, REQUESTID, FKMESSAGE, TID)", "VALUES (:nr, :id, :message, :tid)"});
  // Parameter names match without regard to case: "NR" finds ":nr".
  insert.ParamByName("NR").SetAsInteger(7);
  // The ":nope" inside this value is data, not statement text, so it must come back unchanged
  // rather than be taken for a parameter.
  insert.ParamByName("id").SetAsString("räksmörgås ':nope'");
  // Clear gives NULL as a value; the parameter still counts as given, so ExecSQL does not throw
  // ParameterNotGiven.
  insert.ParamByName("message").Clear();
  // 250 milliseconds are included so the round trip below also checks the fraction of a second.
  insert.ParamByName("tid").SetAsDateTime({{2024, 5, 1, 8, 30, 15}, 250});
  EXPECT_EQ(insert.ExecSQL(), 1);

  SqlQuery select(connection_, {"SELECT * FROM FK WHERE FKLOPNR = :fklopnr"});
  // Text "7" is compared with the integer column FKLOPNR and still finds the row.
  select.ParamByName("FKLOPNR").SetAsString("7");
  select.Open();
  ASSERT_EQ(select.RecordCount(), 1);
  EXPECT_EQ(select.FieldByName("fklopnr").AsInteger(), 7);
  EXPECT_EQ(select.FieldByName("RequestId").AsString(), "räksmörgås ':nope'");
  EXPECT_TRUE(select.FieldByName("FKMESSAGE").IsNull());
  EXPECT_EQ(select.FieldByName("TID").AsDateTime(), (DateTimeValue{{2024, 5, 1, 8, 30, 15}, 250}));
}

}  // namespace
}  // namespace vardbro

namespace vardbro {
namespace {

// Both queries read COUNTER 41; theirs posts 42 first, then mine posts 41 + 1 from its stale
// snapshot. Its UPDATE still requires COUNTER = 41, matches no row, and Post raises, so the table
// keeps 42.
TEST_F(QueryTest, PostWritesAnEditedRowOnlyWhileNoOneElseChangedIt) {
  database->Execute("INSERT INTO FIELDCOUNTERS VALUES ('FK', 'LOPNR', 41)");
  Connection other;
  other.Open(database->ConnectionString());
  const std::vector<std::string> counterSql = {"SELECT * FROM FIELDCOUNTERS", "WHERE TABLENAME =:tablename",
                                               "AND FIELDNAME =:fieldname"};
  SqlQuery mine(connection_, counterSql);
  SqlQuery theirs(other, counterSql);
  // Both queries get the same values and open, each holding its own snapshot of the row.
  for (SqlQuery* query : {&mine, &theirs}) {
    query->ParamByName("tablename").SetAsString("FK");
    query->ParamByName("fieldname").SetAsString("LOPNR");
    query->Open();
  }

  theirs.Edit();
  theirs.FieldByName("COUNTER").SetAsInteger(theirs.FieldByName("COUNTER").AsInteger() + 1);
  theirs.Post();

  mine.Edit();
  mine.FieldByName("counter").SetAsInteger(mine.FieldByName("counter").AsInteger() + 1);
  try {
    mine.Post();
    FAIL() << "the stale row was written";
  } catch (const DatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("row changed or deleted"), std::string::npos) << error.what();
  }
  // A failed Post keeps the row in edit mode, so the caller can Cancel or try again.
  EXPECT_EQ(mine.GetState(), SqlQuery::State::Edit);
  mine.Cancel();
  // Only their increment reached the table: 41 + 1.
  EXPECT_EQ(database->Scalar("SELECT COUNTER FROM FIELDCOUNTERS"), "42");
}

TEST_F(QueryTest, InsertedRowsArePostedAndFoundByLocate) {
  // WHERE 1 = 0 gives the table's columns with no rows, so Insert has fields to set while Eof is
  // true.
  SqlQuery clinics(connection_, {"SELECT * FROM TRKLINIK WHERE 1 = 0"});
  clinics.Open();
  EXPECT_TRUE(clinics.Eof());
  for (const auto& [number, name, orgnr] :
       {std::tuple{1, "Tand Öst", "556000-1111"}, std::tuple{2, "Tand Väst", "556000-2222"}}) {
    clinics.Insert();
    // The numbers are set as text and converted to the integer type of KLINIKNR.
    clinics.FieldByName("KLINIKNR").SetAsString(std::to_string(number));
    clinics.FieldByName("KLINIK").SetAsString(name);
    clinics.FieldByName("ORGNR").SetAsString(orgnr);
    clinics.Post();
  }
  // Posted inserts join the snapshot: two rows, though the SELECT found none.
  EXPECT_EQ(clinics.RecordCount(), 2);
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM TRKLINIK WHERE KLINIK LIKE 'Tand %'"), "2");

  EXPECT_TRUE(clinics.Locate("KLINIKNR;ORGNR", {FieldValue::Text("2"), FieldValue::Text("556000-2222")}));
  EXPECT_EQ(clinics.FieldByName("KLINIK").AsString(), "Tand Väst");
  // Locate compares with case by default, so this fails and the current row stays the second.
  EXPECT_FALSE(clinics.Locate("KLINIK", {FieldValue::Text("TAND ÖST")}));
  EXPECT_EQ(clinics.FieldByName("KLINIK").AsString(), "Tand Väst");
  // With caseInsensitive, both the lower-case field name and the differently cased value match the
  // first row.
  EXPECT_TRUE(clinics.Locate("klinik", {FieldValue::Text("tand Öst")}, {.caseInsensitive = true}));
  EXPECT_EQ(clinics.FieldByName("KLINIKNR").AsInteger(), 1);

  clinics.Insert();
  // "ett" is no whole number, so setting it on an integer column throws; Cancel then drops the
  // inserted row, leaving two.
  EXPECT_THROW(clinics.FieldByName("KLINIKNR").SetAsString("ett"), std::invalid_argument);
  clinics.Cancel();
  EXPECT_EQ(clinics.RecordCount(), 2);
}

TEST_F(QueryTest, AmountsAreExactAndRowCountsAreReported) {
  // Three rows, of which KLINIKNR >= 2 selects two for the update.
  database->Execute("INSERT INTO TRKLINIK (KLINIKNR) VALUES (1), (2), (3)");
  SqlQuery update(connection_, {"UPDATE TRKLINIK SET AKTIV = :aktiv WHERE KLINIKNR >= :from"});
  update.ParamByName("aktiv").SetAsString("T");
  update.ParamByName("from").SetAsInteger(2);
  EXPECT_EQ(update.ExecSQL(), 2);
  // The value is given again because the previous run used up what it was given.
  update.ParamByName("aktiv").SetAsString("T");
  update.ParamByName("from").SetAsInteger(9);
  // A statement that matches no row reports 0, not -1.
  EXPECT_EQ(update.ExecSQL(), 0);

  SqlQuery amount(connection_, {"SELECT CAST(:a AS decimal(10,2)) AS A, ISNULL(CAST(NULL AS decimal(10,2)), 0) AS B"});
  // The test expects 123'500 to read back as "12.35", that is, four decimal places held exactly
  // (123500 / 10000).
  amount.ParamByName("a").SetAsCurrency(Currency{123'500});
  amount.Open();
  EXPECT_EQ(amount.FieldByName("a").AsCurrency(), Currency{123'500});
  EXPECT_EQ(amount.FieldByName("a").AsString(), "12.35");
  // ISNULL turns the NULL into 0, which arrives as an exact zero amount.
  EXPECT_EQ(amount.FieldByName("b").AsCurrency(), Currency{0});
}

TEST_F(QueryTest, ATransactionIsInvisibleToOtherConnectionsUntilCommittedAndGoneAfterRollback) {
  Connection other;
  other.Open(database->ConnectionString());
  SqlQuery insert(connection_, {"INSERT INTO FK (FKLOPNR) VALUES (:nr)"});
  SqlQuery count(other, {"SELECT COUNT(*) AS N FROM FK"});

  // Inside the open transaction the insert is visible only to connection_; count runs on the other
  // connection and sees 0.
  connection_.BeginTrans();
  insert.ParamByName("nr").SetAsInteger(1);
  insert.ExecSQL();
  count.Open();
  EXPECT_EQ(count.FieldByName("N").AsInteger(), 0);
  connection_.RollbackTrans();

  connection_.BeginTrans();
  insert.ParamByName("nr").SetAsInteger(2);
  insert.ExecSQL();
  // The rollback removed row 1, and this commit makes row 2 visible, so the other connection
  // counts 1.
  connection_.CommitTrans();
  count.Open();
  EXPECT_EQ(count.FieldByName("N").AsInteger(), 1);
  EXPECT_FALSE(connection_.InTransaction());
  // With no transaction open, CommitTrans raises DatabaseError.
  EXPECT_THROW(connection_.CommitTrans(), DatabaseError);
}

TEST_F(QueryTest, ADetailTakesItsParametersFromTheMastersCurrentRow) {
  database->Execute(
      "INSERT INTO TRKLINIK (KLINIKNR, KLINIK) VALUES (1, 'A'), (2, 'B');"
      "INSERT INTO FK (FKLOPNR, REQUESTID) VALUES (10, '1'), (11, '1'), (20, '2')");
  SqlQuery master(connection_, {"SELECT KLINIKNR FROM TRKLINIK ORDER BY KLINIKNR"});
  SqlQuery detail(connection_,
                  {"SELECT * FROM FK WHERE REQUESTID = CAST(:kliniknr AS varchar(10))", "ORDER BY FKLOPNR"});
  // :kliniknr is named like the master's KLINIKNR field, so its value comes from the master's
  // current row; with row 1 the detail finds FK rows 10 and 11.
  detail.SetMasterSource(&master);
  master.Open();
  detail.Open();
  EXPECT_EQ(detail.RecordCount(), 2);
  // Moving the master runs the detail again with KLINIKNR 2, which finds only row 20.
  master.Next();
  EXPECT_EQ(detail.RecordCount(), 1);
  EXPECT_EQ(detail.FieldByName("FKLOPNR").AsInteger(), 20);
  master.Next();  // past the last row
  EXPECT_TRUE(master.Eof());
  EXPECT_EQ(detail.RecordCount(), 0);
  master.First();
  // While the master inserts a row, the detail has no rows.
  master.Insert();
  EXPECT_EQ(detail.RecordCount(), 0);
}

TEST_F(QueryTest, OnlyASingleTableQueryCanPostAndErrorsCarryTheServersMessage) {
  database->Execute("INSERT INTO TRKLINIK (KLINIKNR) VALUES (1); INSERT INTO FK (FKLOPNR) VALUES (1)");
  // Two tables in FROM leave no single table to write to, so Post below raises DatabaseError.
  SqlQuery joined(connection_, {"SELECT * FROM TRKLINIK, FK WHERE TRKLINIK.KLINIKNR = FK.FKLOPNR"});
  joined.Open();
  joined.Edit();
  joined.FieldByName("KLINIK").SetAsString("x");
  EXPECT_THROW(joined.Post(), DatabaseError);

  SqlQuery broken(connection_, {"SELECT * FROM NO_SUCH_TABLE"});
  try {
    broken.Open();
    FAIL();
  } catch (const DatabaseError& error) {
    // The server's SQLSTATE and message reach the caller through DatabaseError.
    EXPECT_EQ(error.SqlState(), "42P01");
    EXPECT_NE(std::string(error.what()).find("no_such_table"), std::string::npos) << error.what();
  }
  // Unknown parameter and field names both throw std::invalid_argument.
  EXPECT_THROW(joined.ParamByName("missing"), std::invalid_argument);
  EXPECT_THROW(joined.FieldByName("missing"), std::invalid_argument);
}

// Each run sends only values given for it: a value an earlier run left
// behind is never sent again, as it may belong to another row.
TEST_F(QueryTest, EachRunSendsOnlyTheValuesGivenForIt) {
  database->Execute("INSERT INTO TRKLINIK (KLINIKNR, KLINIK) VALUES (1, 'A'), (2, 'B')");
  const auto name = [](int kliniknr) {
    return database->Scalar("SELECT COALESCE(KLINIK, '(null)') FROM TRKLINIK WHERE KLINIKNR = " +
                            std::to_string(kliniknr));
  };
  SqlQuery update(connection_, {"UPDATE TRKLINIK SET KLINIK = :klinik", "WHERE KLINIKNR = :kliniknr"});

  update.ParamByName("kliniknr").SetAsInteger(1);
  try {
    // Only kliniknr was given, so ExecSQL throws before anything is sent.
    update.ExecSQL();
    FAIL() << "ran with a parameter that was never given";
  } catch (const ParameterNotGiven& error) {
    EXPECT_STREQ(error.what(),
                 "parameter :klinik of \"UPDATE TRKLINIK SET KLINIK = :klinik …\" was not given a value for this run");
  }
  // Nothing ran, so what was given stays given.
  update.ParamByName("klinik").SetAsString("Norr");
  EXPECT_EQ(update.ExecSQL(), 1);
  EXPECT_EQ(name(1), "Norr");

  // The next row's key alone: the name of the row before is not sent again.
  update.ParamByName("kliniknr").SetAsInteger(2);
  // "Norr" was used up by the previous run, so giving only the key throws, and row 2 keeps "B".
  EXPECT_THROW(update.ExecSQL(), ParameterNotGiven);
  EXPECT_EQ(name(2), "B");

  // Given again, it runs with the new value.
  update.ParamByName("klinik").SetAsString("Söder");
  EXPECT_EQ(update.ExecSQL(), 1);
  EXPECT_EQ(name(2), "Söder");
  EXPECT_EQ(name(1), "Norr");

  // NULL given explicitly, also of a fixed type, is sent as NULL.
  update.ParamByName("klinik").SetDataType(ParamType::Text);
  // ValueToSend returns NULL unchanged whatever the fixed type, so Bind sends SQL_NULL_DATA rather
  // than an empty text.
  update.ParamByName("klinik").Clear();
  update.ParamByName("kliniknr").SetAsInteger(1);
  EXPECT_EQ(update.ExecSQL(), 1);
  EXPECT_EQ(name(1), "(null)");
  EXPECT_EQ(name(2), "Söder");
}

TEST_F(QueryTest, AReadAndARunThatFailedAlsoTakeTheirValues) {
  database->Execute("INSERT INTO TRKLINIK (KLINIKNR, KLINIK) VALUES (1, 'A'), (2, 'B')");
  SqlQuery select(connection_, {"SELECT KLINIK FROM TRKLINIK WHERE KLINIKNR = :kliniknr"});
  select.ParamByName("kliniknr").SetAsInteger(2);
  // Open uses up the parameter's value just as ExecSQL does.
  select.Open();
  EXPECT_EQ(select.FieldByName("KLINIK").AsString(), "B");
  select.Close();
  try {
    // After Close, a new Open needs the key given again; it throws and leaves the query inactive.
    select.Open();
    FAIL() << "opened again with the previous run's key";
  } catch (const ParameterNotGiven& error) {
    EXPECT_STREQ(error.what(),
                 "parameter :kliniknr of \"SELECT KLINIK FROM TRKLINIK WHERE KLINIKNR = :kliniknr\" was not given a "
                 "value for this run");
  }
  EXPECT_FALSE(select.Active());

  // The key is the table's: the insert fails at the server, and a retry has
  // to give its values again.
  SqlQuery insert(connection_, {"INSERT INTO TRKLINIK (KLINIKNR, KLINIK) VALUES (:kliniknr, :klinik)"});
  insert.ParamByName("kliniknr").SetAsInteger(1);
  insert.ParamByName("klinik").SetAsString("C");
  // KLINIKNR 1 already exists, so the server refuses the insert; the values still count as used,
  // and the immediate retry throws ParameterNotGiven.
  EXPECT_THROW(insert.ExecSQL(), DatabaseError);
  EXPECT_THROW(insert.ExecSQL(), ParameterNotGiven);
  insert.ParamByName("kliniknr").SetAsInteger(3);
  insert.ParamByName("klinik").SetAsString("C");
  // Both values are given again with a new key: one row is inserted, three in all.
  EXPECT_EQ(insert.ExecSQL(), 1);
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM TRKLINIK"), "3");
}

TEST_F(QueryTest, ADetailsOwnParameterIsNotTakenFromTheMaster) {
  database->Execute(
      "INSERT INTO TRKLINIK (KLINIKNR, KLINIK) VALUES (1, 'A'), (2, 'B');"
      "INSERT INTO FK (FKLOPNR, REQUESTID) VALUES (10, '1'), (11, '1'), (20, '2')");
  SqlQuery master(connection_, {"SELECT KLINIKNR FROM TRKLINIK ORDER BY KLINIKNR"});
  SqlQuery detail(connection_, {"SELECT * FROM FK WHERE REQUESTID = CAST(:kliniknr AS varchar(10))",
                                "AND FKLOPNR >= :lowest ORDER BY FKLOPNR"});
  detail.SetMasterSource(&master);
  master.Open();
  // The master has no field named like :lowest, so nothing fills it and Open throws until it is
  // given.
  EXPECT_THROW(detail.Open(), ParameterNotGiven);
  detail.ParamByName("lowest").SetAsInteger(11);
  detail.Open();
  // Master row 1 selects REQUESTID '1' (rows 10 and 11); FKLOPNR >= 11 leaves only 11.
  ASSERT_EQ(detail.RecordCount(), 1);
  EXPECT_EQ(detail.FieldByName("FKLOPNR").AsInteger(), 11);
}

}  // namespace
}  // namespace vardbro
