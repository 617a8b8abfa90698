/*
 * Exercises the treatment-plan source queries against the demo clinic fixture's plan 6001. Each
 * test opens one of the module's source queries (formTreatments, planVisitDates,
 * planVisitTreatments, planPriceByDate or planPriceInPeriod), or calls a reader built on them, and
 * checks the rows, column kinds and row order. Some tests first add or update rows through
 * database_, so their expectations depend on the fixture plus those statements.
 */
#include "db/sources/treatment_plan_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "support/data_module_harness.h"

namespace vardbro {
namespace {

// A date at 00:00:00, used as an interval bound; since planVisitTreatments compares with >= and
// <=, Day(2027, 1, 12) as both bounds still matches the occasion dated 2027-01-12.
DateTimeValue Day(int year, int month, int day) { return {{year, month, day, 0, 0, 0}, 0}; }

// Karin's plan 6001 in the demo clinic: examination 8001 and crowns on 35
// (8002) and 37 (8003); occasion 1 on 2027-01-12, occasion 2 (8003) undated;
// a signed pre-assessment form waits to be sent.
using TreatmentPlanSourcesTest = testing::DemoClinicTest;

TEST_F(TreatmentPlanSourcesTest, TheFormRowsGiveEachTherapyWithoutToothAndPerToothSurfaceAndJaw) {
  // Gives 8003 a surface (YNR 2) on tooth 37 and 8001 a jaw (KAKNR 1), so the surface part and the
  // jaw part of the form union each return a row.
  database_->Execute(
      "INSERT INTO YTOREG (REGNR, TANDNR, YNR) VALUES (7003, 37, 2);"
      "INSERT INTO YTOREG2 (UNIKNR, REGNR, TANDNR, YNR) VALUES (8003, 7003, 37, 2);"
      "INSERT INTO KAKREG1 (UNIKNR, KAKNR) VALUES (8001, 1)");
  // Only a signed, unsent form is selected; the fixture has one for plan 6001.
  OpenFormTreatments(*module_, 6001);
  SqlQuery& query = module_->sources.formTreatments;
  using Row = std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t>;  // therapy, from, position, surface, jaw
  // The set checks content regardless of order, while `order` keeps the sequence of (therapy,
  // position) so sorting can be checked separately.
  std::set<Row> rows;
  std::vector<std::pair<int64_t, int64_t>> order;
  for (; !query.Eof(); query.Next()) {
    const int64_t therapy = query.FieldByName("uniknr").AsInteger();
    const int64_t position = query.FieldByName("TANDPOS").AsInteger();
    rows.emplace(therapy, query.FieldByName("TANDFROM").AsInteger(), position, query.FieldByName("YNR").AsInteger(),
                 query.FieldByName("KAKNR").AsInteger());
    // The jaw is a number in every part, 0 where the row has none.
    EXPECT_EQ(query.FieldByName("KAKNR").Value().ValueKind(), FieldValue::Kind::Integer) << therapy;
    order.emplace_back(therapy, position);
    // Each therapy with its own visit's date, not once per visit of the plan.
    EXPECT_EQ(query.FieldByName("DATUM").IsNull() ? "undated" : query.FieldByName("DATUM").AsString(),
              therapy == 8003 ? "undated" : "2027-01-12")
        << therapy;
    EXPECT_EQ(query.FieldByName("klinikchef").AsString(), "19121212-1212");
    EXPECT_EQ(query.FieldByName("vardgivare").AsString(), "19130313-1313");
  }
  // Each therapy has its toothless row (TANDFROM 1, zeros), 8002 and 8003 their tooth rows, 8003
  // its surface row (TANDFROM 2) and 8001 its jaw row (TANDFROM 0, KAKNR 1).
  EXPECT_EQ(rows, (std::set<Row>{{8001, 1, 0, 0, 0},
                                 {8001, 0, 0, 0, 1},
                                 {8002, 1, 0, 0, 0},
                                 {8002, 1, 35, 0, 0},
                                 {8003, 1, 0, 0, 0},
                                 {8003, 1, 37, 0, 0},
                                 {8003, 2, 37, 2, 0}}));
  // Equal sizes mean no row came back twice, for example once per occasion of the plan.
  EXPECT_EQ(order.size(), rows.size());
  // The query orders by UNIKNR and then TANDPOS, so the (therapy, position) pairs never decrease.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(TreatmentPlanSourcesTest, ThePlanIsDatedOnlyWhenEveryOccasionIs) {
  // The keys are passed as text, as a client sends them.
  OpenPlanVisitDates(*module_, "6001", "5003", "1002");
  SqlQuery& dates = module_->sources.planVisitDates;
  // Occasion 2 is undated in the fixture, so the distinct dates are NULL and 2027-01-12, and the
  // answer is false.
  EXPECT_FALSE(AllPlanVisitsHaveDates(*module_));
  EXPECT_EQ(dates.RecordCount(), 2);
  EXPECT_TRUE(dates.FieldByName("DATUM").IsNull());  // the undated occasion first, on its first row

  // Once occasion 2 is dated, both rows have dates; the earlier one, 2027-01-12, sorts first.
  database_->Execute("UPDATE TPTILLFALLE SET DATUM = '2027-02-02' WHERE TILLFALLENR = 2");
  OpenPlanVisitDates(*module_, "6001", "5003", "1002");
  EXPECT_TRUE(AllPlanVisitsHaveDates(*module_));
  EXPECT_EQ(FormatDateTime(dates.FieldByName("DATUM").AsDateTime()), "2027-01-12");

  // Patient 1001 does not own plan 6001, so the query is empty, which counts as not dated.
  OpenPlanVisitDates(*module_, "6001", "5003", "1001");  // not this patient's plan
  EXPECT_FALSE(AllPlanVisitsHaveDates(*module_));
  dates.Close();
  EXPECT_FALSE(AllPlanVisitsHaveDates(*module_));
}

TEST_F(TreatmentPlanSourcesTest, ThePlansTherapiesOfAnIntervalIncludeTheUndatedOnes) {
  // Reopens planVisitTreatments on each call and collects UNIKNR in row order.
  const auto therapies = [this](DateTimeValue from, DateTimeValue to) {
    OpenPlanVisitTreatments(*module_, from, to, "6001", "5003", "1002");
    std::vector<int64_t> found;
    SqlQuery& query = module_->sources.planVisitTreatments;
    for (; !query.Eof(); query.Next()) found.push_back(query.FieldByName("UNIKNR").AsInteger());
    return found;
  };
  // The one-day interval takes the two therapies of occasion 1 and also 8003, because an undated
  // occasion always matches.
  EXPECT_EQ(therapies(Day(2027, 1, 12), Day(2027, 1, 12)), (std::vector<int64_t>{8001, 8002, 8003}));
  // February holds no dated occasion, so only the undated 8003 remains.
  EXPECT_EQ(therapies(Day(2027, 2, 1), Day(2027, 2, 28)), (std::vector<int64_t>{8003}));

  // The keys come as the client sent them and go as numbers: blank finds nothing.
  OpenPlanVisitTreatments(*module_, Day(2027, 1, 12), Day(2027, 1, 12), "6001", "", "1002");
  EXPECT_TRUE(module_->sources.planVisitTreatments.IsEmpty());
  // Text that is not a number is rejected with std::invalid_argument before any SQL runs.
  EXPECT_THROW(OpenPlanVisitTreatments(*module_, Day(2027, 1, 12), Day(2027, 1, 12), "6001", "5003", "1002 OR 1=1"),
               std::invalid_argument);

  SqlQuery& query = module_->sources.planVisitTreatments;
  // Reopens over January so that Locate can move to the row of 8002.
  therapies(Day(2027, 1, 1), Day(2027, 1, 31));
  ASSERT_TRUE(query.Locate("UNIKNR", {FieldValue::Integer(8002)}));
  EXPECT_EQ(query.FieldByName("TANDPOS").AsInteger(), 35);
  EXPECT_EQ(query.FieldByName("TPTTANDPOS").AsInteger(), 35);
  // TANDFROM here comes from the teeth columns of planVisitTreatments, not from the form parts'
  // literals.
  EXPECT_EQ(query.FieldByName("TANDFROM").AsInteger(), 2);
  EXPECT_EQ(query.FieldByName("DIAGNOSKOD").AsString(), "3041");
  EXPECT_EQ(query.FieldByName("TILLFALLENR").AsInteger(), 1);
  EXPECT_EQ(query.FieldByName("KLINIKCHEF").AsString(), "19121212-1212");
  EXPECT_EQ(query.FieldByName("TERREGNR").AsInteger(), 5003);
}

TEST_F(TreatmentPlanSourcesTest, APlanTherapysPriceComesFromThePlansDateOrFromThePeriodOfTheGivenDate) {
  ClaimSourceQueries& sources = module_->sources;
  // Without period mappings OpenPlanPrice takes planPriceByDate, which prices at the plan's own
  // date and ignores the date given.
  module_->periodMappingsExist = false;
  SqlQuery* price = &OpenPlanPrice(*module_, 8002, 1, Day(2026, 3, 1));
  // Comparing addresses shows which member query was opened.
  ASSERT_EQ(price, &sources.planPriceByDate);
  // The plan is dated 2026-11-16: the clinic's own period.
  EXPECT_EQ(FormatCurrency(price->FieldByName("KLINIKPRIS").AsCurrency()), "8200");
  EXPECT_EQ(FormatCurrency(price->FieldByName("BELOPP").AsCurrency()), "3950");
  EXPECT_EQ(price->FieldByName("ATGGRUPPNR").AsInteger(), 3);
  const std::optional<PlanPrice> read = ReadPlanPrice(*module_, 8002, 1, Day(2026, 3, 1));
  ASSERT_TRUE(read);
  EXPECT_EQ(FormatCurrency(read->clinicPrice), "8200");
  EXPECT_EQ(read->fkCode, "801");
  EXPECT_TRUE(read->hasSubsidyList);
  // Therapy 8999 has no row, so ReadPlanPrice gives nullopt.
  EXPECT_FALSE(ReadPlanPrice(*module_, 8999, 1, Day(2026, 3, 1)));
  // A raised subsidy on the plan takes only the rules for raised subsidies.
  database_->Execute("UPDATE TERAPIPLAN SET HKGODKAND = 'T' WHERE TERAPIPLANNR = 6001");
  EXPECT_TRUE(OpenPlanPrice(*module_, 8002, 1, Day(2026, 3, 1)).FieldByName("BELOPP").IsNull());

  // With mappings the given date picks the period: 2026-03-01 lies in a period priced 7900,
  // 2026-11-02 in one priced 8200.
  module_->periodMappingsExist = true;
  price = &OpenPlanPrice(*module_, 8002, 1, Day(2026, 3, 1));
  ASSERT_EQ(price, &sources.planPriceInPeriod);
  EXPECT_EQ(FormatCurrency(price->FieldByName("KLINIKPRIS").AsCurrency()), "7900");
  EXPECT_EQ(FormatCurrency(OpenPlanPrice(*module_, 8002, 1, Day(2026, 11, 2)).FieldByName("KLINIKPRIS").AsCurrency()),
            "8200");
}

// Karin's plan 6001: the examination 8001 and a crown on 35 (8002) at the
// visit of 2027-01-12, a crown on 37 (8003) at an undated visit.
TEST_F(TreatmentPlanSourcesTest, APlansVisitIsReadAsItsHeadAndOneLinePerTreatment) {
  // Each updated value shows up in the read visit: 8002 gets own price 500, FK amount 0 and both
  // flags ("altref"), and the head gets 2 cheques and 300 of STB amount.
  database_->Execute(
      "UPDATE TPTERAPI SET EGETPRIS = 500, FKBELOPP = 0, ALTKOD = 'T', REFERRAL = 'T' WHERE UNIKNR = 8002;"
      "UPDATE TERAPIPLAN SET CHECKUSAGE = 2, USED_STB_AMOUNT = 300 WHERE TERAPIPLANNR = 6001");
  const PlanRows visit = ReadPlanVisitRows(*module_, Day(2027, 1, 12), Day(2027, 1, 12), "6001", "5003", "1002");
  EXPECT_EQ(visit.head.kliniknr, 1);
  EXPECT_EQ(visit.head.tillfallenr, 1);
  EXPECT_EQ(visit.head.usage.chequesUsed.AsInteger(), 2);
  EXPECT_EQ(visit.head.usage.stbAmount, ParseCurrency("300"));
  EXPECT_EQ(visit.head.usage.patient, 1002);
  // Only the first eight characters of the personal number are compared.
  EXPECT_EQ(visit.head.patientKey.personnr.substr(0, 8), "19850615");
  std::vector<std::string> lines;
  for (const PlanLine& line : visit.lines) {
    lines.push_back(line.uniknrText + "|" + line.diagnosis + "|" +
                    (line.visitDate ? FormatDateTime(*line.visitDate) : "undated") + "|" +
                    (line.planDate ? FormatDateTime(*line.planDate) : "-") + "|" + line.place.toothName + "|" +
                    (line.alternative ? "alt" : "") + (line.referral ? "ref" : "") + "|" +
                    (line.ownPrice ? FormatCurrency(*line.ownPrice) : "NULL") + "|" + FormatCurrency(line.minutes) +
                    "|" + (line.fkAmount ? FormatCurrency(*line.fkAmount) : "NULL"));
  }
  // The visit's treatments and the undated ones.
  EXPECT_EQ(lines, (std::vector<std::string>{"8001|1011|2027-01-12|2026-11-16|||NULL|45|NULL",
                                             "8002|3041|2027-01-12|2026-11-16|35|altref|500|90|0",
                                             "8003|3041|undated|2026-11-16|37||NULL|90|NULL"}));

  // Outside the visit only the undated treatment.
  const PlanRows undated = ReadPlanVisitRows(*module_, Day(2027, 2, 1), Day(2027, 3, 1), "6001", "5003", "1002");
  // From February to March only the undated 8003 is left.
  ASSERT_EQ(undated.lines.size(), 1u);
  EXPECT_EQ(undated.lines.front().uniknr, 8003);
  EXPECT_FALSE(undated.lines.front().visitDate);
  // An unknown plan gives no lines and no error.
  EXPECT_TRUE(ReadPlanVisitRows(*module_, Day(2027, 1, 12), Day(2027, 1, 12), "6999", "5003", "1002").lines.empty());
}

TEST_F(TreatmentPlanSourcesTest, APreAssessmentFormIsReadWithItsClinicsHead) {
  // Read through formTreatments, the same query as the first test.
  const PlanRows form = ReadPreAssessmentRows(*module_, 6001);
  ASSERT_FALSE(form.lines.empty());
  EXPECT_EQ(form.head.kliniknr, 1);
  EXPECT_EQ(form.head.klinikchef, "19121212-1212");
  // The organisation number comes from the clinic (trklinik.orgnr) in every form part.
  EXPECT_FALSE(form.head.orgnr.empty());
  for (const PlanLine& line : form.lines) EXPECT_FALSE(line.planDate) << line.uniknrText;  // not selected
}

}  // namespace
}  // namespace vardbro
