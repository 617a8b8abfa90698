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

DateTimeValue Day(int year, int month, int day) { return {{year, month, day, 0, 0, 0}, 0}; }

// Karin's plan 6001 in the demo clinic: examination 8001 and crowns on 35
// (8002) and 37 (8003); occasion 1 on 2027-01-12, occasion 2 (8003) undated;
// a signed pre-assessment form waits to be sent.
using TreatmentPlanSourcesTest = testing::DemoClinicTest;

TEST_F(TreatmentPlanSourcesTest, TheFormRowsGiveEachTherapyWithoutToothAndPerToothSurfaceAndJaw) {
  database_->Execute(
      "INSERT INTO YTOREG (REGNR, TANDNR, YNR) VALUES (7003, 37, 2);"
      "INSERT INTO YTOREG2 (UNIKNR, REGNR, TANDNR, YNR) VALUES (8003, 7003, 37, 2);"
      "INSERT INTO KAKREG1 (UNIKNR, KAKNR) VALUES (8001, 1)");
  FHP1_Open(*module_, 6001);
  TNVAdoQuery& query = module_->sources.ADOQFHP1;
  using Row = std::tuple<int64_t, int64_t, int64_t, int64_t, int64_t>;  // therapy, from, position, surface, jaw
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
  EXPECT_EQ(rows, (std::set<Row>{{8001, 1, 0, 0, 0},
                                 {8001, 0, 0, 0, 1},
                                 {8002, 1, 0, 0, 0},
                                 {8002, 1, 35, 0, 0},
                                 {8003, 1, 0, 0, 0},
                                 {8003, 1, 37, 0, 0},
                                 {8003, 2, 37, 2, 0}}));
  EXPECT_EQ(order.size(), rows.size());
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(TreatmentPlanSourcesTest, ThePlanIsDatedOnlyWhenEveryOccasionIs) {
  Terapiplan_Open(*module_, "6001", "5003", "1002");
  TNVAdoQuery& dates = module_->sources.ADOTerapiplan;
  EXPECT_FALSE(TerapiPlan_AllaHarDatum(*module_));
  EXPECT_EQ(dates.RecordCount(), 2);
  EXPECT_TRUE(dates.FieldByName("DATUM").IsNull());  // the undated occasion first, on its first row

  database_->Execute("UPDATE TPTILLFALLE SET DATUM = '2027-02-02' WHERE TILLFALLENR = 2");
  Terapiplan_Open(*module_, "6001", "5003", "1002");
  EXPECT_TRUE(TerapiPlan_AllaHarDatum(*module_));
  EXPECT_EQ(FormatDateTime(dates.FieldByName("DATUM").AsDateTime()), "2027-01-12");

  Terapiplan_Open(*module_, "6001", "5003", "1001");  // not this patient's plan
  EXPECT_FALSE(TerapiPlan_AllaHarDatum(*module_));
  dates.Close();
  EXPECT_FALSE(TerapiPlan_AllaHarDatum(*module_));
}

TEST_F(TreatmentPlanSourcesTest, ThePlansTherapiesOfAnIntervalIncludeTheUndatedOnes) {
  const auto therapies = [this](DateTimeValue from, DateTimeValue to) {
    TerapiPlan1_Open(*module_, from, to, "6001", "5003", "1002");
    std::vector<int64_t> found;
    TNVAdoQuery& query = module_->sources.ADOTerapiplan1;
    for (; !query.Eof(); query.Next()) found.push_back(query.FieldByName("UNIKNR").AsInteger());
    return found;
  };
  EXPECT_EQ(therapies(Day(2027, 1, 12), Day(2027, 1, 12)), (std::vector<int64_t>{8001, 8002, 8003}));
  EXPECT_EQ(therapies(Day(2027, 2, 1), Day(2027, 2, 28)), (std::vector<int64_t>{8003}));

  // The keys come as the client sent them and go as numbers: blank finds nothing.
  TerapiPlan1_Open(*module_, Day(2027, 1, 12), Day(2027, 1, 12), "6001", "", "1002");
  EXPECT_TRUE(module_->sources.ADOTerapiplan1.IsEmpty());
  EXPECT_THROW(TerapiPlan1_Open(*module_, Day(2027, 1, 12), Day(2027, 1, 12), "6001", "5003", "1002 OR 1=1"),
               std::invalid_argument);

  TNVAdoQuery& query = module_->sources.ADOTerapiplan1;
  therapies(Day(2027, 1, 1), Day(2027, 1, 31));
  ASSERT_TRUE(query.Locate("UNIKNR", {FieldValue::Integer(8002)}));
  EXPECT_EQ(query.FieldByName("TANDPOS").AsInteger(), 35);
  EXPECT_EQ(query.FieldByName("TPTTANDPOS").AsInteger(), 35);
  EXPECT_EQ(query.FieldByName("TANDFROM").AsInteger(), 2);
  EXPECT_EQ(query.FieldByName("DIAGNOSKOD").AsString(), "3041");
  EXPECT_EQ(query.FieldByName("TILLFALLENR").AsInteger(), 1);
  EXPECT_EQ(query.FieldByName("KLINIKCHEF").AsString(), "19121212-1212");
  EXPECT_EQ(query.FieldByName("TERREGNR").AsInteger(), 5003);
}

TEST_F(TreatmentPlanSourcesTest, APlanTherapysPriceComesFromThePlansDateOrFromThePeriodOfTheGivenDate) {
  ClaimSourceQueries& sources = module_->sources;
  module_->FKKOPPLINGARexists = false;
  FHP2_Open(*module_, 8002, 1, Day(2026, 3, 1));
  ASSERT_EQ(sources.ADOQFHP2, &sources.ADOQFHP2G2);
  // The plan is dated 2026-11-16: the clinic's own period.
  EXPECT_EQ(FormatCurrency(sources.ADOQFHP2->FieldByName("KLINIKPRIS").AsCurrency()), "8200");
  EXPECT_EQ(FormatCurrency(sources.ADOQFHP2->FieldByName("BELOPP").AsCurrency()), "3950");
  EXPECT_EQ(sources.ADOQFHP2->FieldByName("ATGGRUPPNR").AsInteger(), 3);
  // A raised subsidy on the plan takes only the rules for raised subsidies.
  database_->Execute("UPDATE TERAPIPLAN SET HKGODKAND = 'T' WHERE TERAPIPLANNR = 6001");
  FHP2_Open(*module_, 8002, 1, Day(2026, 3, 1));
  EXPECT_TRUE(sources.ADOQFHP2->FieldByName("BELOPP").IsNull());

  module_->FKKOPPLINGARexists = true;
  FHP2_Open(*module_, 8002, 1, Day(2026, 3, 1));
  ASSERT_EQ(sources.ADOQFHP2, &sources.ADOQFHP2G4);
  EXPECT_EQ(FormatCurrency(sources.ADOQFHP2->FieldByName("KLINIKPRIS").AsCurrency()), "7900");
  FHP2_Open(*module_, 8002, 1, Day(2026, 11, 2));
  EXPECT_EQ(FormatCurrency(sources.ADOQFHP2->FieldByName("KLINIKPRIS").AsCurrency()), "8200");
}

}  // namespace
}  // namespace vardbro
