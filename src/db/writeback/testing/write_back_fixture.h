#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/data_module.h"
#include "db/odbc/transaction.h"
#include "support/data_module_harness.h"
#include "support/exchange_harness.h"

// What the write-back's tests share: an upgraded practice database emptied
// before each case, a module connected to it at a fixed moment that logs as
// the service does (daily files by prefix), and the bookkeeping's practice
// data for the vouchers.
namespace vardbro::testing {

// 2024-03-05 10:20:30 local time.
inline const LocalDateTime kTestNow{2024, 3, 5, 10, 20, 30};

class WriteBackSuite : public UpgradedDatabaseSuite {
 protected:
  void SetUp() override {
    for (const char* table : kTables) sharedDatabase->Execute(std::string("DELETE FROM ") + table);
    harness_.Clock().Set(kTestNow);
    // The emptied settings store gets the check's default MAXSTBAMOUNT back.
    module_ = harness_.Connected(*sharedDatabase, SchemaCheckMode::Always);
  }
  // Runs `write` in a unit on database2 and commits it, as the callers do.
  template <class Write>
  void Committed(Write write) {
    Transaction work(module_->database2);
    write();
    work.Commit();
  }
  // Runs `write` in a unit on database2, expects it to throw E and rolls back.
  template <class E, class Write>
  void RolledBack(Write write) {
    Transaction work(module_->database2);
    EXPECT_THROW(write(), E);
  }

  std::string Scalar(const std::string& statement) { return sharedDatabase->Scalar(statement); }
  // Every row of a query, its values joined by "|".
  std::vector<std::string> Rows(const std::string& statement) {
    std::vector<std::string> lines;
    for (const ResultRow& row : sharedDatabase->Query(statement).rows) {
      std::string line;
      for (size_t i = 0; i < row.size(); ++i) {
        line += (i == 0 ? "" : "|") + (row[i].IsNull() ? "null" : row[i].AsString());
      }
      lines.push_back(line);
    }
    return lines;
  }

  // Clinic 7 (default cancellation account 1930) with cash desk 5, and
  // templates that post "%TerapibeloppFK%" as debit on account 1580 and "%FK
  // Ersättning%" as credit on 3010 for both kinds of FK money (1 and 28).
  void AddBookkeepingPracticeData() {
    sharedDatabase->Execute(
        "INSERT INTO M_BOKFSUMMOR_RT VALUES (1, '%TerapibeloppFK%'), (2, '%FK Ersättning%');"
        "INSERT INTO M_KONTOPLAN_RT VALUES (1, '1580', 'Fordran FK'), (2, '3010', 'Ersättning FK');"
        "INSERT INTO M_BOKFHANDELSE_KUND_RT VALUES (1, 'Godkänd ersättning'), (28, 'Utbetalning från FK');"
        "INSERT INTO M_MOTPART_RT VALUES (1, 'FK');"
        "INSERT INTO M_KASSA_KLINIK VALUES (5, 7);"
        "INSERT INTO M_BOKFHANDELSE_KONTERINGMALL_RT VALUES (1, 1, 5, 1), (2, 28, 5, 1);"
        "INSERT INTO M_BOKFHANDELSE_KONTERINGMALLRAD_RT VALUES (1, 1, 1, 'DEBET'), (1, 2, 2, 'KREDIT'),"
        " (2, 1, 1, 'DEBET'), (2, 2, 2, 'KREDIT')");
    module_->postingSwitchedOn = true;
  }
  // Basket `kundkorgnr` on voucher `vernr` (cancelled when `makulerad` is a
  // date) of desk 5, with one event of clinic 7.
  void AddBasket(int kundkorgnr, int vernr, const std::string& basketColumns, const std::string& basketValues,
                 const std::string& makulerad = "NULL") {
    const std::string k = std::to_string(kundkorgnr);
    const std::string v = std::to_string(vernr);
    sharedDatabase->Execute(
        "INSERT INTO TRKLINIK (KLINIKNR, ANSVARSKOD, KORTKOD, DEFAULTMAKKONTO)"
        " SELECT 7, 'A7', 'E7', '1930' WHERE NOT EXISTS (SELECT 1 FROM TRKLINIK WHERE KLINIKNR = 7);"
        "INSERT INTO M_VERIFIKATION (VERIFIKATIONNR, KASSANR, MAKULERAD) VALUES (" +
        v + ", 5, " + makulerad +
        ");"
        "INSERT INTO M_KUNDKORG (KUNDKORGNR, VERIFIKATIONNR" +
        basketColumns + ") VALUES (" + k + ", " + v + basketValues +
        ");"
        "INSERT INTO M_HANDELSE (HANDELSENR, VERIFIKATIONNR, KUNDKORGNR, KLINIKNR, KASSANR) VALUES (" +
        k + "0, " + v + ", " + k + ", 7, 5)");
  }
  // The voucher rows posted: voucher|account|debit|credit|kind.
  std::vector<std::string> PostedRows() {
    return Rows(
        "SELECT VERIFIKATIONNR, KONTO, DEBET, KREDIT, HANDELSEID FROM M_BOKFORINGRAD_RT "
        "ORDER BY VERIFIKATIONNR, BOKFORINGRAD");
  }

  static constexpr const char* kTables[] = {"FIELDCOUNTERS",
                                            "LOGGNING",
                                            "PATFHP",
                                            "TERAPIPLAN",
                                            "TPTERAPI",
                                            "TPTILLFALLE",
                                            "M_KUNDKORG",
                                            "M_HANDELSE",
                                            "M_VERIFIKATION",
                                            "TRKLINIK",
                                            "KUNDER",
                                            "FKBETALNING",
                                            "FKBETCLAIM",
                                            "FKCHECK",
                                            "FKHIGHCOSTCONTRACT",
                                            "FKDIAGNOSIS",
                                            "FKCHECKCOMMENTS",
                                            "M_BOKFSUMMOR_RT",
                                            "M_KONTOPLAN_RT",
                                            "M_BOKFHANDELSE_KUND_RT",
                                            "M_MOTPART_RT",
                                            "M_KASSA_KLINIK",
                                            "M_BOKFHANDELSE_KONTERINGMALL_RT",
                                            "M_BOKFHANDELSE_KONTERINGMALLRAD_RT",
                                            "M_BOKFORING_RT",
                                            "M_BOKFORINGRAD_RT"};

  ManualClock& TestClock() { return harness_.Clock(); }
  // Today's log file of `prefix`.
  std::string Log(const std::string& prefix) const { return harness_.Log(prefix); }

  ExchangeHarness harness_;
  std::unique_ptr<DataModule> module_;
};

}  // namespace vardbro::testing
