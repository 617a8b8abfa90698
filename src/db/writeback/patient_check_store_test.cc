/*
 * Tests the patient check store: replacing a patient's stored check, the row lock that serialises
 * stores, how the STB amount is chosen, and rejecting values that cannot be stored. Results are
 * read back with Stored as newline-terminated, "|"-joined rows ordered by patient, so each
 * expectation is a single string covering every patient. Writes run through Committed or
 * RolledBack transactions on the fixture's database, and the clock and settings come from the
 * fixture. The lock test opens a second DataModule on the same database to act as a competing
 * store.
 */
#include "db/writeback/patient_check_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "db/journal/counters.h"
#include "db/odbc/transaction.h"
#include "db/query/statement_runner.h"
#include "db/writeback/testing/write_back_fixture.h"

namespace vardbro {
namespace {

using tanden::Date;
using tanden::Decimal;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The default start falls in FK's "no period" range, so HCPSTARTDATE is stored as null unless a
// test passes a real start.
tanden::HighCostDetails2Type HighCost(Date start = {1901, 2, 3}) {
  return {Decimal("1200.00"), start, Date{2024, 6, 30}, Date{2024, 2, 1}};
}

// The first value becomes STBID ("77" in the expected rows).
tanden::PreAssessmentStb StbDecision(Date from, Date to) { return {Decimal("77"), from, to}; }

class PatientCheckStoreTest : public testing::WriteBackSuite {
 protected:
  // Rows are ordered by PATIENTNR and then by the first selected column; each ends with "\n",
  // including the last.
  std::string Stored(const std::string& table, const std::string& columns) {
    std::string all;
    for (const std::string& row : Rows("SELECT " + columns + " FROM " + table + " ORDER BY PATIENTNR, 1")) {
      all += row + "\n";
    }
    return all;
  }
};

TEST_F(PatientCheckStoreTest, ACheckReplacesWhatTheLastCheckStoredForThePatient) {
  // Patient 6 is seeded as well, so the results show that the delete and the inserts touch only
  // patient 5.
  for (const char* patient : {"5", "6"}) {
    sharedDatabase->Execute(std::string("INSERT INTO FKCHECK (PATIENTNR, NR) VALUES (") + patient + ", 1);" +
                            "INSERT INTO FKHIGHCOSTCONTRACT (PATIENTNR) VALUES (" + patient + ");" +
                            "INSERT INTO FKDIAGNOSIS (PATIENTNR, NR) VALUES (" + patient + ", 1);" +
                            "INSERT INTO FKCHECKCOMMENTS (PATIENTNR, NR) VALUES (" + patient + ", 1)");
  }
  // The care-provider id is not a decimal number and the price uses a comma, so both are logged
  // and stored as null.
  const tanden::SubscriptionShow2Type subscription{Decimal("123456789012"), Decimal("Tandläkare AB"), Decimal("1,5"),
                                                   Date{2024, 1, 1},        Date{2024, 12, 31},       {"K02", "K05"}};
  Committed([&] {
    DeleteCheck(module_->WriteBack(), 5);
    // The decision runs across the clock's day and FK gave no amount, so STB_AMOUNT becomes the
    // configured maximum, 600 in the expected row.
    InsertHighCostContract(module_->WriteBack(), 5, true, StbDecision({2024, 3, 4}, {2024, 3, 6}), std::nullopt,
                           subscription, HighCost(), Date{1980, 5, 17});
    InsertPatientCheck(module_->WriteBack(), 5, 1, {Decimal("300"), Date{2024, 1, 1}, Date{2025, 12, 31}, false});
    // Both an empty date and this early end date are stored as NULL.
    InsertPatientCheck(module_->WriteBack(), 5, 2, {Decimal("150.5"), Date{}, Date{1899, 12, 30}, true});
    InsertCheckDiagnosis(module_->WriteBack(), 5, 1, "K02");
    InsertCheckDiagnosis(module_->WriteBack(), 5, 2, "K05");
    InsertCheckComment(module_->WriteBack(), 5, 1, {"c1", "42", "Kontrollera diagnos"});
  });

  // Patient 6 keeps only the key that was seeded for it; patient 5's old rows were replaced.
  EXPECT_EQ(Stored("FKHIGHCOSTCONTRACT",
                   "PATIENTNR, BIRTH_DATE, ELIGIBILITY_STATUS, HIGH_COST_AMOUNT, HCPSTARTDATE, HCPENDDATE, "
                   "LASTTREATMDATE, STB_AMOUNT, STB_START_DATE, STB_END_DATE, STBID, CONTRACT_ID, CARE_PROV_ID, "
                   "CONTRACT_PRICE, START_DATE, END_DATE, UPDATE_DATE"),
            // 1901-02-03 is FK's "no high-cost period"; no STB amount from FK
            // during a running decision gives the configured maximum.
            "5|1980-05-17|T|1200|null|2024-06-30|2024-02-01|600|2024-03-04|2024-03-06|77|123456789012|null|null|"
            "2024-01-01|2024-12-31|2024-03-05 10:20:30\n"
            "6|null|null|null|null|null|null|null|null|null|null|null|null|null|null|null|null\n");
  EXPECT_EQ(Stored("FKCHECK", "PATIENTNR, NR, ATB_AMOUNT, ATB_START_DATE, ATB_END_DATE, ATB_USED"),
            "5|1|300|2024-01-01|2025-12-31|F\n5|2|150.5|null|null|T\n6|1|null|null|null|null\n");
  EXPECT_EQ(Stored("FKDIAGNOSIS", "PATIENTNR, NR, DIAGNOS"), "5|1|K02\n5|2|K05\n6|1|null\n");
  EXPECT_EQ(Stored("FKCHECKCOMMENTS", "PATIENTNR, NR, ID, CODE, COMMENTARY"),
            "5|1|c1|42|Kontrollera diagnos\n6|1|null|null|null\n");

  // The subscription's unreadable values were reported, the row still written.
  const std::string log = Log("GeneralError_");
  // Both subscription errors went to the "GeneralError_" log, while the row above was still
  // written.
  EXPECT_THAT(log, HasSubstr("ERROR in FKCostContract_Insert_2b.subscription.care_provider_id.DecimalString: "));
  EXPECT_THAT(log, HasSubstr("ERROR in FKCostContract_Insert_2b.strtofloat(subscription.price.DecimalString): "));
}

// A store holds its patient's row until its transaction ends: a second store
// of that patient waits (here: gives up at once), while reading the row and
// storing another patient go on.
TEST_F(PatientCheckStoreTest, AStoreHoldsItsPatientsRowUntilItsTransactionEnds) {
  sharedDatabase->Execute("INSERT INTO KUNDER (PATIENTNR, EFTERNAMN) VALUES (5, 'Lind'), (6, 'Berg')");
  // Outside a transaction the lock would end with the statement.
  EXPECT_THROW(LockPatientForCheckStore(module_->WriteBack(), 5), std::logic_error);

  // A second connection stands in for a competing store of the same patient.
  const std::unique_ptr<DataModule> other = harness_.Connected(*sharedDatabase);
  const auto otherStore = [&](int32_t patientnr) {
    Transaction work(other->database2);
    // Set only for this transaction: a store that would wait gives up after 100ms with a
    // DatabaseError, whose SQL state is returned.
    RunStatement(other->database2, "SET LOCAL lock_timeout = '100ms'", {});
    try {
      const bool locked = LockPatientForCheckStore(other->WriteBack(), patientnr);
      // Rolling back releases any lock the competing store took, so each otherStore call starts
      // clean.
      work.Rollback();
      return locked ? std::string("locked") : std::string("no such patient");
    } catch (const DatabaseError& error) {
      work.Rollback();
      return error.SqlState();
    }
  };

  Transaction work2(module_->database2);
  EXPECT_TRUE(LockPatientForCheckStore(module_->WriteBack(), 5));
  // Patient 5 is held by work2, so the competitor times out.
  EXPECT_EQ(otherStore(5), "55P03");  // lock_not_available
  // A different patient's row is free.
  EXPECT_EQ(otherStore(6), "locked");
  EXPECT_EQ(otherStore(9), "no such patient");
  // Reading the locked row is not held up.
  EXPECT_EQ(Scalar("SELECT EFTERNAMN FROM KUNDER WHERE PATIENTNR = 5"), "Lind");
  work2.Commit();

  // After work2 commits, patient 5 can be locked again.
  EXPECT_EQ(otherStore(5), "locked");
}

TEST_F(PatientCheckStoreTest, TheStbAmountIsFKsOrTheMaximumWhileADecisionRuns) {
  struct Case {
    const char* name;
    std::optional<tanden::PreAssessmentStb> decision;
    std::optional<Decimal> amountAvailable;
    const char* stored;
  };
  // The clock's day lies strictly between the start and end days of "decision runs" only, so that
  // is the one case where the maximum is used; FK's amount, even 0, always wins, and a decision
  // that starts today, ended yesterday or has no end gets none.
  const Case cases[] = {
      {"FK's amount", StbDecision({2024, 3, 4}, {2024, 3, 6}), Decimal("300.5"), "300.5|2024-03-04|2024-03-06|77"},
      {"FK's amount alone", std::nullopt, Decimal("0"), "0|null|null|null"},
      {"decision runs", StbDecision({2024, 3, 4}, {2024, 3, 6}), std::nullopt, "600|2024-03-04|2024-03-06|77"},
      {"starts today", StbDecision({2024, 3, 5}, {2024, 3, 6}), std::nullopt, "null|2024-03-05|2024-03-06|77"},
      {"ended yesterday", StbDecision({2024, 1, 1}, {2024, 3, 4}), std::nullopt, "null|2024-01-01|2024-03-04|77"},
      {"no end", StbDecision({2024, 3, 4}, {}), std::nullopt, "null|2024-03-04|null|77"},
      {"no decision", std::nullopt, std::nullopt, "null|null|null|null"},
  };
  for (const Case& c : cases) {
    Committed([&] {
      // The row is replaced in every case, so each expectation sees exactly one row.
      DeleteCheck(module_->WriteBack(), 5);
      InsertHighCostContract(module_->WriteBack(), 5, false, c.decision, c.amountAvailable, std::nullopt,
                             HighCost({2024, 1, 1}), Date{1980, 5, 17});
    });
    EXPECT_EQ(Stored("FKHIGHCOSTCONTRACT", "STB_AMOUNT, STB_START_DATE, STB_END_DATE, STBID"),
              std::string(c.stored) + "\n")
        << c.name;
  }
  // The setting is read on each store, so the next row takes 750.
  SetDataText(*module_, "FKSETTINGS", "MAXSTBAMOUNT", 750);
  Committed([&] {
    DeleteCheck(module_->WriteBack(), 5);
    InsertHighCostContract(module_->WriteBack(), 5, true, StbDecision({2024, 3, 4}, {2024, 3, 6}), std::nullopt,
                           std::nullopt, HighCost({2024, 1, 1}), Date{1980, 5, 17});
  });
  // With a real start date, HCPSTARTDATE is kept, and eligible true is stored as T.
  EXPECT_EQ(Stored("FKHIGHCOSTCONTRACT", "ELIGIBILITY_STATUS, HCPSTARTDATE, STB_AMOUNT"), "T|2024-01-01|750\n");
}

TEST_F(PatientCheckStoreTest, AnAnswerWithAValueThatCannotBeStoredStoresNothing) {
  RolledBack<std::invalid_argument>([&] {
    // "many" is not an amount.
    InsertHighCostContract(module_->WriteBack(), 5, true, std::nullopt, Decimal("many"), std::nullopt, HighCost(),
                           Date{1980, 5, 17});
  });
  RolledBack<std::invalid_argument>([&] {
    // February 30 does not exist.
    InsertHighCostContract(module_->WriteBack(), 5, true, std::nullopt, std::nullopt, std::nullopt,
                           HighCost({2024, 2, 30}), Date{1980, 5, 17});
  });
  RolledBack<std::invalid_argument>([&] {
    // An empty amount text is rejected as well.
    InsertPatientCheck(module_->WriteBack(), 5, 1, {Decimal(""), Date{2024, 1, 1}, Date{2025, 12, 31}, false});
  });
  // None of the three calls left a row in either table.
  EXPECT_EQ(Scalar("SELECT (SELECT COUNT(*) FROM FKHIGHCOSTCONTRACT) + (SELECT COUNT(*) FROM FKCHECK)"), "0");
}

TEST_F(PatientCheckStoreTest, ADatabaseWithoutTheCommentsTableStillHasItsCheckReplaced) {
  sharedDatabase->Execute(
      "INSERT INTO FKCHECK (PATIENTNR, NR) VALUES (5, 1); ALTER TABLE FKCHECKCOMMENTS RENAME TO FKCC_AWAY");
  Transaction work(module_->database2);
  DeleteCheck(module_->WriteBack(), 5);
  InsertPatientCheck(module_->WriteBack(), 5, 1, {Decimal("300"), Date{2024, 1, 1}, Date{2025, 12, 31}, true});
  work.Commit();
  // The table is renamed back because the database is shared with other tests.
  sharedDatabase->Execute("ALTER TABLE FKCC_AWAY RENAME TO FKCHECKCOMMENTS");
  EXPECT_EQ(Stored("FKCHECK", "PATIENTNR, NR, ATB_AMOUNT, ATB_USED"), "5|1|300|T\n");
}

}  // namespace
}  // namespace vardbro
