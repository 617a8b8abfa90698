#include "db/sources/basket_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/data_module_harness.h"

namespace vardbro {
namespace {

// Sven's basket 4001 in the demo clinic: examination 9001, a filling on two
// surfaces of 16 (9002), a crown on 26 (9003), a jaw treatment (9004) and a
// struck-out line (9005). Ola's basket 4002 has a cancelled voucher.
class BasketSourcesTest : public testing::DemoClinicTest {
 protected:
  void SetUp() override {
    DemoClinicTest::SetUp();
    // Tell the clinic's own prices (period 2) from the general ones by FK code.
    database_->Execute("UPDATE TERAPIPRIS SET FK_KOD = FK_KOD || 'K' WHERE PRISPERIODNR = 2");
  }

  // The basket's rows as "uniknr fk_kod" in their order.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    TNVAdoQuery& query = *module_->sources.qryTerapiSirkaG2;
    for (query.First(); !query.Eof(); query.Next()) {
      rows.push_back(query.FieldByName("uniknr").AsString() + " " + query.FieldByName("fk_kod").AsString());
    }
    return rows;
  }
};

TEST_F(BasketSourcesTest, TheNewPriceListGivesARowPerToothSurfaceOrJawAtTheClinicsPrices) {
  module_->FKKOPPLINGARexists = false;
  TerapiSirkaG2_Open(*module_, "4001", "2");
  ASSERT_EQ(module_->sources.qryTerapiSirkaG2, &module_->sources.qryTerapiSirkaG2NYA);
  // The struck-out 9005 is not read; 9003, struck neither in nor out, is.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9001 101K", "9002 301K", "9002 301K", "9003 801K", "9004 701K"}));

  // Each row's therapy, tooth position and name, surface and jaw (the rows
  // of one therapy come in no particular order).
  std::vector<std::string> teeth;
  TNVAdoQuery& query = *module_->sources.qryTerapiSirkaG2;
  for (query.First(); !query.Eof(); query.Next()) {
    std::string row;
    for (const char* field : {"uniknr", "TANDPOS", "TANDNAMN", "YNR", "KAKNR"}) {
      row += TerapiSirkaG2_GetString(*module_, field) + "|";
    }
    teeth.push_back(row);
  }
  std::sort(teeth.begin(), teeth.end());
  EXPECT_EQ(teeth, (std::vector<std::string>{"9001|||||", "9002|16|16|1||", "9002|16|16|3||", "9003|26|26|||",
                                             "9004||||2|"}));
  query.First();
  EXPECT_TRUE(TerapiSirkaG2_IsNull(*module_, "TANDPOS"));
  EXPECT_EQ(TerapiSirkaG2_GetInt(*module_, "KUNDKORGNR"), 4001);
  EXPECT_EQ(TerapiSirkaG2_GetString(*module_, "SUBNAMN"), "Statligt tandvårdsstöd");
}

// Clients send the basket number as text; it goes to the number column as a
// number, in every statement that reads the basket.
TEST_F(BasketSourcesTest, TheBasketNumberIsBoundAsANumber) {
  for (const auto& [mappings, type] : {std::pair{false, "1"}, {false, "2"}, {true, "2"}}) {
    SCOPED_TRACE(std::string(type) + (mappings ? " with period mappings" : ""));
    module_->FKKOPPLINGARexists = mappings;
    TerapiSirkaG2_Open(*module_, " 4001 ", type);
    EXPECT_FALSE(Rows().empty());
    TerapiSirkaG2_Open(*module_, "", type);
    EXPECT_TRUE(Rows().empty());
    EXPECT_THROW(TerapiSirkaG2_Open(*module_, "4001;", type), std::invalid_argument);
  }
}

TEST_F(BasketSourcesTest, ThePriceOfATreatmentIncludesBothEndsOfThePeriod) {
  module_->FKKOPPLINGARexists = false;
  // The examination on the first day of the clinic's period, the filling on
  // the last day of both periods.
  database_->Execute(
      "UPDATE TERAPI SET DATUM = '2026-07-01' WHERE UNIKNR = 9001;"
      "UPDATE TERAPI SET DATUM = '2026-12-31' WHERE UNIKNR = 9002");
  TerapiSirkaG2_Open(*module_, "4001", "2");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9001 101K", "9002 301K", "9002 301K", "9003 801K", "9004 701K"}));
  // Without a period of its own the clinic pays the general prices.
  database_->Execute("UPDATE PRISPERIOD SET AKTIV = 'F' WHERE PRISPERIODNR = 2");
  TerapiSirkaG2_Open(*module_, "4001", "2");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9001 101", "9002 301", "9002 301", "9003 801", "9004 701"}));
}

TEST_F(BasketSourcesTest, TheOldPriceListIsReadForAnyOtherTypeEvenWithPeriodMappings) {
  ASSERT_TRUE(module_->FKKOPPLINGARexists);
  database_->Execute("DELETE FROM YTOREG2; DELETE FROM KAKREG1; DELETE FROM TANDREG1");
  for (const char* type : {"1", "", "NY"}) {
    SCOPED_TRACE(type);
    TerapiSirkaG2_Open(*module_, "4001", type);
    ASSERT_EQ(module_->sources.qryTerapiSirkaG2, &module_->sources.qryTerapiSirkaG2OLD);
    // By registration date, in the clinic's own period only: each treatment
    // once.
    std::vector<std::string> rows = Rows();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"9001 101K", "9002 301K", "9003 801K", "9004 701K"}));
  }
  // Without a period of its own the clinic's treatments are read at the
  // general prices.
  database_->Execute("UPDATE PRISPERIOD SET AKTIV = 'F' WHERE PRISPERIODNR = 2");
  TerapiSirkaG2_Open(*module_, "4001", "1");
  std::vector<std::string> rows = Rows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"9001 101", "9002 301", "9003 801", "9004 701"}));
}

TEST_F(BasketSourcesTest, WithPeriodMappingsTheNewListIsReadInThePeriodOfTheBasketsDateAndClinic) {
  ASSERT_TRUE(module_->FKKOPPLINGARexists);
  // A treatment without a price in that period is left out.
  database_->Execute("UPDATE TERAPI SET KOD = '999' WHERE UNIKNR = 9004");
  TerapiSirkaG2_Open(*module_, "4001", "2");
  ASSERT_EQ(module_->sources.qryTerapiSirkaG2, &module_->sources.qryTerapiSirkaG4);
  EXPECT_EQ(module_->sources.qryTerapiSirkaG4.ParamByName("prisperiodnr").Value(), FieldValue::Integer(2));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9001 101K", "9002 301K", "9003 801K"}));
  // Codes match in the database's collation, whatever their letter case.
  database_->Execute(
      "INSERT INTO TERAPIPRIS (PRISPERIODNR, TERAPIKOD, PRIS, FK_KOD) VALUES (2, 'ABC', 10, 'ABCK');"
      "UPDATE TERAPI SET KOD = 'abc' WHERE UNIKNR = 9004");
  TerapiSirkaG2_Open(*module_, "4001", "2");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9001 101K", "9002 301K", "9003 801K", "9004 ABCK"}));
}

TEST_F(BasketSourcesTest, ACancelledVoucherYieldsNoTreatments) {
  module_->FKKOPPLINGARexists = false;
  TerapiSirkaG2_Open(*module_, "4002", "2");
  EXPECT_TRUE(module_->sources.qryTerapiSirkaG2->IsEmpty());
  database_->Execute("UPDATE M_VERIFIKATION SET MAKULERAD = NULL WHERE VERIFIKATIONNR = 3002");
  TerapiSirkaG2_Open(*module_, "4002", "2");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9101 101K"}));
}

TEST_F(BasketSourcesTest, TheLatestDateIsSoughtFromTheCurrentRowOnAndTheQueryRewound) {
  module_->FKKOPPLINGARexists = false;
  database_->Execute("UPDATE TERAPI SET DATUM = '2026-11-05 08:00' WHERE UNIKNR = 9001");
  TerapiSirkaG2_Open(*module_, "4001", "2");
  TNVAdoQuery& query = *module_->sources.qryTerapiSirkaG2;
  EXPECT_EQ(FormatDateTime(TerapiSirkaG2_GetMaxDatum(*module_)), "2026-11-05 08:00:00");
  query.Next();
  EXPECT_EQ(FormatDateTime(TerapiSirkaG2_GetMaxDatum(*module_)), "2026-11-02 10:30:00");
  EXPECT_EQ(TerapiSirkaG2_GetInt(*module_, "uniknr"), 9001);
  query.Last();
  query.Next();
  EXPECT_EQ(TerapiSirkaG2_GetMaxDatum(*module_), DateTimeValue{});
}

TEST_F(BasketSourcesTest, ReadingWithoutAnOpenBasketIsAnError) {
  TerapiSirkaG2_Close(*module_);  // nothing chosen yet: nothing to do
  EXPECT_THROW(TerapiSirkaG2_GetInt(*module_, "uniknr"), std::logic_error);
  TerapiSirkaG2_Open(*module_, "4001", "1");
  TerapiSirkaG2_Close(*module_);
  EXPECT_THROW(TerapiSirkaG2_GetString(*module_, "kod"), std::logic_error);
  EXPECT_THROW(TerapiSirkaG2_GetMaxDatum(*module_), std::logic_error);
}

}  // namespace
}  // namespace vardbro
