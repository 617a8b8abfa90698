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

  // The rows of the basket query last opened, as "uniknr fk_kod" in their
  // order.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    if (opened_ == nullptr) return rows;
    SqlQuery& query = *opened_;
    for (query.First(); !query.Eof(); query.Next()) {
      rows.push_back(query.FieldByName("uniknr").AsString() + " " + query.FieldByName("fk_kod").AsString());
    }
    return rows;
  }

  SqlQuery& Open(std::string_view kundkorgnr, std::string_view type) {
    opened_ = &OpenBasketQuery(*module_, kundkorgnr, type);
    return *opened_;
  }

  SqlQuery* opened_ = nullptr;
};

TEST_F(BasketSourcesTest, TheNewPriceListGivesARowPerToothSurfaceOrJawAtTheClinicsPrices) {
  module_->periodMappingsExist = false;
  ASSERT_EQ(&Open("4001", "2"), &module_->sources.basketByDate);
  // The struck-out 9005 is not read; 9003, struck neither in nor out, is.
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9001 101K", "9002 301K", "9002 301K", "9003 801K", "9004 701K"}));

  // Each row's therapy, tooth position and name, surface and jaw (the rows
  // of one therapy come in no particular order).
  std::vector<std::string> teeth;
  SqlQuery& query = *opened_;
  for (query.First(); !query.Eof(); query.Next()) {
    std::string row;
    for (const char* field : {"uniknr", "TANDPOS", "TANDNAMN", "YNR", "KAKNR"}) {
      row += query.FieldByName(field).AsString() + "|";
    }
    teeth.push_back(row);
  }
  std::sort(teeth.begin(), teeth.end());
  EXPECT_EQ(teeth,
            (std::vector<std::string>{"9001|||||", "9002|16|16|1||", "9002|16|16|3||", "9003|26|26|||", "9004||||2|"}));
  query.First();
  EXPECT_TRUE(query.FieldByName("TANDPOS").IsNull());
  EXPECT_EQ(query.FieldByName("KUNDKORGNR").AsInteger(), 4001);
  EXPECT_EQ(query.FieldByName("SUBNAMN").AsString(), "Statligt tandvårdsstöd");
}

// Clients send the basket number as text; it goes to the number column as a
// number, in every statement that reads the basket.
TEST_F(BasketSourcesTest, TheBasketNumberIsBoundAsANumber) {
  for (const auto& [mappings, type] : {std::pair{false, "1"}, {false, "2"}, {true, "2"}}) {
    SCOPED_TRACE(std::string(type) + (mappings ? " with period mappings" : ""));
    module_->periodMappingsExist = mappings;
    Open(" 4001 ", type);
    EXPECT_FALSE(Rows().empty());
    Open("", type);
    EXPECT_TRUE(Rows().empty());
    EXPECT_THROW(Open("4001;", type), std::invalid_argument);
  }
}

TEST_F(BasketSourcesTest, ThePriceOfATreatmentIncludesBothEndsOfThePeriod) {
  module_->periodMappingsExist = false;
  // The examination on the first day of the clinic's period, the filling on
  // the last day of both periods.
  database_->Execute(
      "UPDATE TERAPI SET DATUM = '2026-07-01' WHERE UNIKNR = 9001;"
      "UPDATE TERAPI SET DATUM = '2026-12-31' WHERE UNIKNR = 9002");
  Open("4001", "2");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9001 101K", "9002 301K", "9002 301K", "9003 801K", "9004 701K"}));
  // Without a period of its own the clinic pays the general prices.
  database_->Execute("UPDATE PRISPERIOD SET AKTIV = 'F' WHERE PRISPERIODNR = 2");
  Open("4001", "2");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9001 101", "9002 301", "9002 301", "9003 801", "9004 701"}));
}

TEST_F(BasketSourcesTest, TheOldPriceListIsReadForAnyOtherTypeEvenWithPeriodMappings) {
  ASSERT_TRUE(module_->periodMappingsExist);
  database_->Execute("DELETE FROM YTOREG2; DELETE FROM KAKREG1; DELETE FROM TANDREG1");
  for (const char* type : {"1", "", "NY"}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(&Open("4001", type), &module_->sources.basketOldPriceList);
    // By registration date, in the clinic's own period only: each treatment
    // once.
    std::vector<std::string> rows = Rows();
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"9001 101K", "9002 301K", "9003 801K", "9004 701K"}));
  }
  // Without a period of its own the clinic's treatments are read at the
  // general prices.
  database_->Execute("UPDATE PRISPERIOD SET AKTIV = 'F' WHERE PRISPERIODNR = 2");
  Open("4001", "1");
  std::vector<std::string> rows = Rows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"9001 101", "9002 301", "9003 801", "9004 701"}));
}

TEST_F(BasketSourcesTest, WithPeriodMappingsTheNewListIsReadInThePeriodOfTheBasketsDateAndClinic) {
  ASSERT_TRUE(module_->periodMappingsExist);
  // A treatment without a price in that period is left out.
  database_->Execute("UPDATE TERAPI SET KOD = '999' WHERE UNIKNR = 9004");
  ASSERT_EQ(&Open("4001", "2"), &module_->sources.basketInPeriod);
  EXPECT_EQ(module_->sources.basketInPeriod.ParamByName("prisperiodnr").Value(), FieldValue::Integer(2));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9001 101K", "9002 301K", "9003 801K"}));
  // Codes match in the database's collation, whatever their letter case.
  database_->Execute(
      "INSERT INTO TERAPIPRIS (PRISPERIODNR, TERAPIKOD, PRIS, FK_KOD) VALUES (2, 'ABC', 10, 'ABCK');"
      "UPDATE TERAPI SET KOD = 'abc' WHERE UNIKNR = 9004");
  Open("4001", "2");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9001 101K", "9002 301K", "9003 801K", "9004 ABCK"}));
}

TEST_F(BasketSourcesTest, ACancelledVoucherYieldsNoTreatments) {
  module_->periodMappingsExist = false;
  EXPECT_TRUE(Open("4002", "2").IsEmpty());
  EXPECT_TRUE(ReadBasketRows(*module_, "4002", "2").lines.empty());
  database_->Execute("UPDATE M_VERIFIKATION SET MAKULERAD = NULL WHERE VERIFIKATIONNR = 3002");
  Open("4002", "2");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"9101 101K"}));
}

// The values the claim is built from, each in the type the mapping uses.
TEST_F(BasketSourcesTest, ABasketIsReadAsItsHeadAndOneLinePerRow) {
  module_->periodMappingsExist = false;
  database_->Execute(
      "UPDATE TERAPI SET CLAIMID = ' 777 ', ALTKOD = 'T', REFERRAL = 'T' WHERE UNIKNR = 9003;"
      "UPDATE M_KUNDKORG SET HIGHCOSTRESET = 'T', CHECKUSAGE = 2 WHERE KUNDKORGNR = 4001;"
      "UPDATE M_VERIFIKATION SET USED_STB_AMOUNT = 500.50 WHERE VERIFIKATIONNR = 3001;"
      "UPDATE BEHUPPG SET STBKOD = ' 42 ' WHERE BEHNR = 5001");
  const BasketRows basket = ReadBasketRows(*module_, "4001", "2");
  const BasketHead& head = basket.head;
  EXPECT_EQ(head.kundkorgnr, 4001);
  EXPECT_EQ(head.patientText + head.kundkorgnrText, "10014001");
  EXPECT_EQ(head.patientnr, 1001);
  EXPECT_EQ(head.kliniknr, 1);
  EXPECT_EQ(head.patientKey.personnr.substr(0, 8), "19500101");
  EXPECT_TRUE(head.usage.highCostReset);
  EXPECT_FALSE(head.usage.disregardSubscription);
  EXPECT_EQ(head.usage.stbAmount, ParseCurrency("500.5"));
  EXPECT_EQ(head.usage.stbCode, "42");
  EXPECT_EQ(head.usage.chequesUsed.AsInteger(), 2);
  EXPECT_EQ(head.usage.patient, 1001);
  EXPECT_EQ(head.usage.registration, 5001);

  std::vector<std::string> lines;
  for (const BasketLine& line : basket.lines) {
    lines.push_back(std::to_string(line.uniknr) + "|" + line.claimId + "|" + line.diagnosis + "|" + line.fkCode + "|" +
                    (line.alternative ? "alt" : "") + "|" + (line.referral ? "ref" : "") + "|" + line.place.toothName +
                    "|" + line.place.jaw.value_or(FieldValue()).AsString() + "|" + FormatCurrency(line.unitPrice) +
                    "x" + FormatCurrency(line.quantity) + "|" +
                    (line.baseAmount ? FormatCurrency(*line.baseAmount) : "NULL") + "|" +
                    (line.hasSubsidyList ? "list" : "") + "|" + FormatDateTime(line.date.value_or(DateTimeValue{})));
  }
  std::sort(lines.begin() + 1, lines.begin() + 3);  // one therapy's two surfaces come in no particular order
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "9001||1011|101K|||||1050x1|1050|list|2026-11-02 09:00:00",
                       "9002||3041|301K|||16||650x1|650|list|2026-11-02 09:30:00",
                       "9002||3041|301K|||16||650x1|650|list|2026-11-02 09:30:00",
                       "9003| 777 |3041|801K|alt|ref|26||8200x1|8200|list|2026-11-02 10:00:00",
                       "9004||5012|701K||||2|1200x1|1200|list|2026-11-02 10:30:00",
                   }));
  EXPECT_TRUE(ReadBasketRows(*module_, "4999", "2").lines.empty());
}

}  // namespace
}  // namespace vardbro
