#pragma once

#include <string>
#include <vector>

#include "db/odbc/connection.h"
#include "support/test_database.h"

namespace vardbro::fetch_bench {

// The least that applying one approved submission answer has to do, with
// nothing of vardbro in the way: the statements a fetch run executes for it,
// written by hand on one connection, in one transaction per answer — the
// store of the delivered answer under a number from its counter, the journal
// lookup, the basket's verdict and amount, every line's status, the
// journal's archived text and new text, the voucher's header and rows, and
// the stored answer settled. The voucher's accounts are read once.
class DirectApply {
 public:
  explicit DirectApply(const std::string& connectionString);

  // Applies the answer to the basket's claim; `answerText` is what is stored.
  void Apply(int basket, const std::string& answerText);

 private:
  struct VoucherRow {
    std::string konto;
    std::string side;  // DEBET or KREDIT
    std::string motpart;
    std::string beskrivning;
    int64_t summanr = 0;
  };

  Connection connection_;
  std::string voucherText_;
  std::string ekenhet_;
  std::string ansvarsenhet_;
  std::vector<VoucherRow> voucherRows_;
};

// The counter DirectApply draws its answer numbers from, apart from the
// run's own.
void AddDirectAnswerCounter(testing::TestDatabase& database);

}  // namespace vardbro::fetch_bench
