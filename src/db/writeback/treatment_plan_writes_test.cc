/*
 * Tests the treatment-plan, therapy, visit and pre-assessment-form write-backs against the shared
 * database. Each test seeds rows with plain SQL, runs the writes inside Committed, or inside
 * RolledBack, which expects the named exception. It then reads the rows back as "|"-joined texts
 * in which NULL shows as "null" and an empty text as nothing between the bars. "Today" is
 * 2024-03-05 and "now" is 2024-03-05 10:20:30 throughout. Rows that no call addresses are read
 * too, to show that each write touches only its target.
 */
#include "db/writeback/treatment_plan_writes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "db/writeback/pre_assessment_writes.h"
#include "db/writeback/testing/write_back_fixture.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;

class TreatmentPlanWritesTest : public testing::WriteBackSuite {};

// The seeded amounts, flags and dates differ on every plan, so an overwrite, a NULL and a kept
// value can each be told apart in the results.
TEST_F(TreatmentPlanWritesTest, APlanUpdateWritesWhatItSaysAndNothingAnEarlierUpdateSaid) {
  sharedDatabase->Execute(
      "INSERT INTO TERAPIPLAN (TERAPIPLANNR, CLAIMAMOUNT, FHPFLAGG, SENASTEGODKAND) VALUES"
      " (1, 99, 'X', '2020-01-01'), (2, 98, 'Y', '2020-01-02'), (3, 97, 'Z', '2020-01-03')");
  const std::string plan =
      "SELECT FKLOPNR, CLAIMAMOUNT, FHPFLAGG, SENASTEGODKAND FROM TERAPIPLAN WHERE TERAPIPLANNR = ";

  Committed([&] {
    UpdatePlan(module_->WriteBack(),
               {.terapiplannr = 2, .fklopnr = 52, .claimAmount = "1234.5", .approvedToday = true, .fhpFlag = "T"});
  });
  // The amount is stored as given, approvedToday turns into today's date, and the flag "T"
  // replaces the seeded 'Y'.
  EXPECT_THAT(Rows(plan + "2"), ElementsAre("52|1234.5|T|2024-03-05"));

  // The same module's next plan gets none of that: no amount and no approval
  // are NULL, a flag not given stays as the plan had it.
  Committed([&] { UpdatePlan(module_->WriteBack(), {.terapiplannr = 1, .fklopnr = 51}); });
  // No amount and no approval overwrite 99 and the old date with NULL, while the unset flag leaves
  // 'X' through the COALESCE in the statement.
  EXPECT_THAT(Rows(plan + "1"), ElementsAre("51|null|X|null"));
  Committed(
      [&] { UpdatePlan(module_->WriteBack(), {.terapiplannr = 3, .fklopnr = 53, .claimAmount = "0", .fhpFlag = ""}); });
  // "0" is an amount and is stored as 0, not NULL; the flag "" clears 'Z' to an empty text, which
  // shows as nothing between the bars rather than "null".
  EXPECT_THAT(Rows(plan + "3"), ElementsAre("53|0||null"));

  // An amount that is no amount writes nothing.
  for (const char* notAnAmount : {"12,50", "1 234", "abc", "12.5.0"}) {
    RolledBack<std::invalid_argument>([&] {
      UpdatePlan(module_->WriteBack(), {.terapiplannr = 3, .fklopnr = 54, .claimAmount = notAnAmount, .fhpFlag = "F"});
    });
  }
  // Still the values of the last committed update, because every refused amount threw before its
  // UPDATE ran.
  EXPECT_THAT(Rows(plan + "3"), ElementsAre("53|0||null"));
}

TEST_F(TreatmentPlanWritesTest, TherapiesAreMarkedSentAndApproved) {
  sharedDatabase->Execute("INSERT INTO TPTERAPI (UNIKNR, TERAPIPLANNR) VALUES (11, 1), (12, 1), (13, 1), (14, 2)");
  Committed([&] {
    // The item-id is set by therapy number alone, so plan 1 is not checked here.
    SetPlanTherapyItemId(module_->WriteBack(), 2, 12);
    // " 13 " with its surrounding spaces is read as therapy 13.
    ApprovePlanTherapies(module_->WriteBack(), 1, {"11", " 13 "});
    SetPlanTherapyApproval(module_->WriteBack(), 1, false, 12);
    // The UPDATE matches the plan number as well, and therapy 14 belongs to plan 2, so no row
    // changes.
    SetPlanTherapyApproval(module_->WriteBack(), 1, true, 14);  // another plan's therapy: untouched
  });
  EXPECT_THAT(Rows("SELECT UNIKNR, FKGODKAND, ITEMID FROM TPTERAPI ORDER BY UNIKNR"),
              ElementsAre("11|T|null", "12|F|2", "13|T|null", "14|null|null"));

  // One text that is no therapy number stops the list before any is written.
  RolledBack<std::invalid_argument>([&] { ApprovePlanTherapies(module_->WriteBack(), 2, {"14", "x"}); });
  // COALESCE turns NULL into '-', so the check sees that "14" stayed unwritten even though it came
  // before the refused "x".
  EXPECT_EQ(Scalar("SELECT COALESCE(FKGODKAND, '-') FROM TPTERAPI WHERE UNIKNR = 14"), "-");
}

// Verdicts find the therapy by plan and item-id; therapy 5 shares item-id 1 but is on plan 8 and
// keeps its 'old' comment.
TEST_F(TreatmentPlanWritesTest, PreAssessmentItemStatusesAreStoredAsTheirLettersWithTheCommentOnlyWhenDenied) {
  sharedDatabase->Execute(
      "INSERT INTO TPTERAPI (UNIKNR, TERAPIPLANNR, ITEMID, REIMBURSMENTCOMMENT) VALUES"
      " (1, 7, 1, 'old'), (2, 7, 2, 'old'), (3, 7, 3, 'old'), (4, 7, 4, 'old'), (5, 8, 1, 'old')");
  using tanden::PAClaimItemStatusType;
  Committed([&] {
    WritePlanTherapyVerdict(module_->WriteBack(), 7, "1", PAClaimItemStatusType::R, "Ej ersättningsberättigande");
    WritePlanTherapyVerdict(module_->WriteBack(), 7, "2", PAClaimItemStatusType::D, "Saknar diagnos");
    WritePlanTherapyVerdict(module_->WriteBack(), 7, "3", PAClaimItemStatusType::A, "Godkänd");
    WritePlanTherapyVerdict(module_->WriteBack(), 7, "4", PAClaimItemStatusType::O, "");
  });
  // FKGODKAND and STATUS both hold the status letter; the comment survives only on the denied row,
  // and every other row's 'old' becomes an empty text.
  EXPECT_THAT(Rows("SELECT UNIKNR, FKGODKAND, STATUS, REIMBURSMENTCOMMENT FROM TPTERAPI ORDER BY UNIKNR"),
              ElementsAre("1|R|R|", "2|D|D|Saknar diagnos", "3|A|A|", "4|O|O|", "5|null|null|old"));
  // An item-id text that is no number throws invalid_argument.
  RolledBack<std::invalid_argument>(
      [&] { WritePlanTherapyVerdict(module_->WriteBack(), 7, "one", PAClaimItemStatusType::A, ""); });
}

TEST_F(TreatmentPlanWritesTest, VisitsAreMarkedSentAndAnswered) {
  sharedDatabase->Execute("INSERT INTO TPTILLFALLE (TERAPIPLANNR, TILLFALLENR) VALUES (1, 1), (1, 2), (2, 1)");
  Committed([&] {
    MarkVisitSent(module_->WriteBack(), 31, 1, 1);
    MarkVisitSent(module_->WriteBack(), 31, 2, 1);
    // The answer is matched by journal row 31 and visit number, so the visits must carry FKLOPNR
    // 31 from MarkVisitSent first; plan 2's visit 1 has none and stays all NULL.
    WriteVisitAnswer(module_->WriteBack(), 31, 1, "850.25", true);
    WriteVisitAnswer(module_->WriteBack(), 31, 2, "", false);  // FK gave no amount: none, not the visit before's
  });
  EXPECT_THAT(Rows("SELECT TERAPIPLANNR, TILLFALLENR, FKLOPNR, SKICKATDATUM, CLAIMAMOUNT, FKGODKAND, SVARSDATUM "
                   "FROM TPTILLFALLE ORDER BY 1, 2"),
              ElementsAre("1|1|31|2024-03-05|850.25|T|2024-03-05", "1|2|31|2024-03-05|null|F|2024-03-05",
                          "2|1|null|null|null|null|null"));
}

TEST_F(TreatmentPlanWritesTest, PreAssessmentFormsAreSentOnceAndAnswered) {
  sharedDatabase->Execute(
      "INSERT INTO PATFHP (TERAPIPLANNR, LOPNR, SKICKATDATUM, FKLOPNR) VALUES"
      " (1, 1, NULL, NULL), (1, 2, '2024-01-01', 3), (2, 1, NULL, NULL), (4, 1, NULL, NULL)");
  Committed([&] {
    // Only plan 1's rows with no SKICKATDATUM are marked, so LOPNR 2 keeps its 2024-01-01 and
    // journal row 3, and plan 4 is untouched.
    MarkFormsSent(module_->WriteBack(), 1, 40);
    // Marking as not approved also sets BESVARAD to now and FKGODKAND to 'F' in the same
    // statement.
    MarkFormsNotApproved(module_->WriteBack(), 2, 41);
  });
  const std::string form = "SELECT FKLOPNR, SKICKATDATUM, BESVARAD, FKGODKAND, CLAIMID, STATUS FROM PATFHP WHERE ";
  EXPECT_THAT(Rows(form + "TERAPIPLANNR IN (1, 2) ORDER BY TERAPIPLANNR, LOPNR"),
              ElementsAre("40|2024-03-05 10:20:30|null|null|null|null",
                          "3|2024-01-01|null|null|null|null",  // sent before: stays
                          "41|2024-03-05 10:20:30|2024-03-05 10:20:30|F|null|null"));

  int32_t plan = 0;
  // WriteFormAnswer returns the plan number of the form that carries the journal row, here 1 for
  // journal row 40.
  Committed([&] { plan = WriteFormAnswer(module_->WriteBack(), 40, "9001", "A", "T"); });
  EXPECT_EQ(plan, 1);
  // With empty texts, CLAIMID becomes an empty text, STATUS stays NULL and FKGODKAND keeps its
  // 'F'.
  Committed([&] { EXPECT_EQ(WriteFormAnswer(module_->WriteBack(), 41, "", "", ""), 2); });
  EXPECT_THAT(Rows(form + "FKLOPNR IN (40, 41) ORDER BY FKLOPNR"),
              ElementsAre("40|2024-03-05 10:20:30|2024-03-05 10:20:30|T|9001|A",
                          "41|2024-03-05 10:20:30|2024-03-05 10:20:30|F||null"));

  // No form carries journal row 99, so the call throws runtime_error and the transaction is rolled
  // back.
  RolledBack<std::runtime_error>([&] { WriteFormAnswer(module_->WriteBack(), 99, "1", "A", "T"); });
}

}  // namespace
}  // namespace vardbro
