#include "db/query/nv_ado_query.h"

#include <gtest/gtest.h>

#include "db/odbc/database_error.h"
#include "support/test_database.h"

namespace vardbro {
namespace {

using testing::TestDatabase;

class QueryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { database = new TestDatabase(); }
  static void TearDownTestSuite() {
    delete database;
    database = nullptr;
  }
  void SetUp() override {
    connection_.Open(database->ConnectionString());
    database->Execute("DELETE FROM FIELDCOUNTERS; DELETE FROM FK; DELETE FROM TRKLINIK");
  }

  static TestDatabase* database;
  Connection connection_;
};

TestDatabase* QueryTest::database = nullptr;

TEST_F(QueryTest, ParametersOfEveryTypeReachTheServerAndFieldsComeBackTyped) {
  SqlQuery insert(connection_,
                  {"INSERT INTO FK (FKLOPNR, REQUESTID, FKMESSAGE, TID)", "VALUES (:nr, :id, :message, :tid)"});
  insert.ParamByName("NR").SetAsInteger(7);
  insert.ParamByName("id").SetAsString("räksmörgås ':nope'");
  insert.ParamByName("message").Clear();
  insert.ParamByName("tid").SetAsDateTime({{2024, 5, 1, 8, 30, 15}, 250});
  EXPECT_EQ(insert.ExecSQL(), 1);

  SqlQuery select(connection_, {"SELECT * FROM FK WHERE FKLOPNR = :fklopnr"});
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

TEST_F(QueryTest, PostWritesAnEditedRowOnlyWhileNoOneElseChangedIt) {
  database->Execute("INSERT INTO FIELDCOUNTERS VALUES ('FK', 'LOPNR', 41)");
  Connection other;
  other.Open(database->ConnectionString());
  const std::vector<std::string> counterSql = {"SELECT * FROM FIELDCOUNTERS", "WHERE TABLENAME =:tablename",
                                               "AND FIELDNAME =:fieldname"};
  SqlQuery mine(connection_, counterSql);
  SqlQuery theirs(other, counterSql);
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
  EXPECT_EQ(mine.GetState(), SqlQuery::State::Edit);
  mine.Cancel();
  EXPECT_EQ(database->Scalar("SELECT COUNTER FROM FIELDCOUNTERS"), "42");
}

TEST_F(QueryTest, InsertedRowsArePostedAndFoundByLocate) {
  SqlQuery clinics(connection_, {"SELECT * FROM TRKLINIK WHERE 1 = 0"});
  clinics.Open();
  EXPECT_TRUE(clinics.Eof());
  for (const auto& [number, name, orgnr] :
       {std::tuple{1, "Tand Öst", "556000-1111"}, std::tuple{2, "Tand Väst", "556000-2222"}}) {
    clinics.Insert();
    clinics.FieldByName("KLINIKNR").SetAsString(std::to_string(number));
    clinics.FieldByName("KLINIK").SetAsString(name);
    clinics.FieldByName("ORGNR").SetAsString(orgnr);
    clinics.Post();
  }
  EXPECT_EQ(clinics.RecordCount(), 2);
  EXPECT_EQ(database->Scalar("SELECT COUNT(*) FROM TRKLINIK WHERE KLINIK LIKE 'Tand %'"), "2");

  EXPECT_TRUE(clinics.Locate("KLINIKNR;ORGNR", {FieldValue::Text("2"), FieldValue::Text("556000-2222")}));
  EXPECT_EQ(clinics.FieldByName("KLINIK").AsString(), "Tand Väst");
  EXPECT_FALSE(clinics.Locate("KLINIK", {FieldValue::Text("TAND ÖST")}));
  EXPECT_EQ(clinics.FieldByName("KLINIK").AsString(), "Tand Väst");
  EXPECT_TRUE(clinics.Locate("klinik", {FieldValue::Text("tand Öst")}, {.caseInsensitive = true}));
  EXPECT_EQ(clinics.FieldByName("KLINIKNR").AsInteger(), 1);

  clinics.Insert();
  EXPECT_THROW(clinics.FieldByName("KLINIKNR").SetAsString("ett"), std::invalid_argument);
  clinics.Cancel();
  EXPECT_EQ(clinics.RecordCount(), 2);
}

TEST_F(QueryTest, AmountsAreExactAndRowCountsAreReported) {
  database->Execute("INSERT INTO TRKLINIK (KLINIKNR) VALUES (1), (2), (3)");
  SqlQuery update(connection_, {"UPDATE TRKLINIK SET AKTIV = :aktiv WHERE KLINIKNR >= :from"});
  update.ParamByName("aktiv").SetAsString("T");
  update.ParamByName("from").SetAsInteger(2);
  EXPECT_EQ(update.ExecSQL(), 2);
  update.ParamByName("from").SetAsInteger(9);
  EXPECT_EQ(update.ExecSQL(), 0);

  SqlQuery amount(connection_, {"SELECT CAST(:a AS decimal(10,2)) AS A, ISNULL(CAST(NULL AS decimal(10,2)), 0) AS B"});
  amount.ParamByName("a").SetAsCurrency(Currency{123'500});
  amount.Open();
  EXPECT_EQ(amount.FieldByName("a").AsCurrency(), Currency{123'500});
  EXPECT_EQ(amount.FieldByName("a").AsString(), "12.35");
  EXPECT_EQ(amount.FieldByName("b").AsCurrency(), Currency{0});
}

TEST_F(QueryTest, ATransactionIsInvisibleToOtherConnectionsUntilCommittedAndGoneAfterRollback) {
  Connection other;
  other.Open(database->ConnectionString());
  SqlQuery insert(connection_, {"INSERT INTO FK (FKLOPNR) VALUES (:nr)"});
  SqlQuery count(other, {"SELECT COUNT(*) AS N FROM FK"});

  connection_.BeginTrans();
  insert.ParamByName("nr").SetAsInteger(1);
  insert.ExecSQL();
  count.Open();
  EXPECT_EQ(count.FieldByName("N").AsInteger(), 0);
  connection_.RollbackTrans();

  connection_.BeginTrans();
  insert.ParamByName("nr").SetAsInteger(2);
  insert.ExecSQL();
  connection_.CommitTrans();
  count.Open();
  EXPECT_EQ(count.FieldByName("N").AsInteger(), 1);
  EXPECT_FALSE(connection_.InTransaction());
  EXPECT_THROW(connection_.CommitTrans(), DatabaseError);
}

TEST_F(QueryTest, ADetailTakesItsParametersFromTheMastersCurrentRow) {
  database->Execute(
      "INSERT INTO TRKLINIK (KLINIKNR, KLINIK) VALUES (1, 'A'), (2, 'B');"
      "INSERT INTO FK (FKLOPNR, REQUESTID) VALUES (10, '1'), (11, '1'), (20, '2')");
  SqlQuery master(connection_, {"SELECT KLINIKNR FROM TRKLINIK ORDER BY KLINIKNR"});
  SqlQuery detail(connection_,
                  {"SELECT * FROM FK WHERE REQUESTID = CAST(:kliniknr AS varchar(10))", "ORDER BY FKLOPNR"});
  detail.SetMasterSource(&master);
  master.Open();
  detail.Open();
  EXPECT_EQ(detail.RecordCount(), 2);
  master.Next();
  EXPECT_EQ(detail.RecordCount(), 1);
  EXPECT_EQ(detail.FieldByName("FKLOPNR").AsInteger(), 20);
  master.Next();  // past the last row
  EXPECT_TRUE(master.Eof());
  EXPECT_EQ(detail.RecordCount(), 0);
  master.First();
  master.Insert();
  EXPECT_EQ(detail.RecordCount(), 0);
}

TEST_F(QueryTest, OnlyASingleTableQueryCanPostAndErrorsCarryTheServersMessage) {
  database->Execute("INSERT INTO TRKLINIK (KLINIKNR) VALUES (1); INSERT INTO FK (FKLOPNR) VALUES (1)");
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
    EXPECT_EQ(error.SqlState(), "42P01");
    EXPECT_NE(std::string(error.what()).find("no_such_table"), std::string::npos) << error.what();
  }
  EXPECT_THROW(joined.ParamByName("missing"), std::invalid_argument);
  EXPECT_THROW(joined.FieldByName("missing"), std::invalid_argument);
}

}  // namespace
}  // namespace vardbro
