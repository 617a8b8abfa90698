/*
 * Tests that two commands posting at once each follow their own database's bookkeeping switch. The
 * suite shares two demo-clinic databases, one with the switch counter set to 0. Each test runs one
 * thread per database through four gated steps, connecting and then posting. The six schedules
 * cover every order that keeps each command's connect before its post. Only the switched-on
 * database may get voucher rows, and nothing may be reported.
 */
#include "settlement/voucher_posting.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bookkeeping/booking_rt.h"
#include "db/odbc/transaction.h"
#include "support/data_module_harness.h"
#include "support/gate.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The four steps of two commands that run at once, each for its own clinic:
// one whose database has bookkeeping switched on, one whose has it off. Each
// connects its data module, then posts FK's approval of Sven's basket (demo
// clinic) as its write-back does.
enum Step { OnConnects, OnPosts, OffConnects, OffPosts };
using Schedule = std::array<Step, 4>;

// Every order in which the two commands' steps can meet.
const Schedule kSchedules[] = {
    {OnConnects, OnPosts, OffConnects, OffPosts}, {OnConnects, OffConnects, OnPosts, OffPosts},
    {OnConnects, OffConnects, OffPosts, OnPosts}, {OffConnects, OnConnects, OnPosts, OffPosts},
    {OffConnects, OnConnects, OffPosts, OnPosts}, {OffConnects, OffPosts, OnConnects, OnPosts},
};

// Set as FKLOPNR on basket 4001 in both databases, so posting by this journal number finds that
// basket.
constexpr int32_t kJournalNumber = 501;

class ConcurrentVoucherTest : public ::testing::TestWithParam<Schedule> {
 protected:
  static void SetUpTestSuite() {
    for (auto* database : {&onDatabase, &offDatabase}) {
      *database = testing::DemoClinicDatabase().release();
      (*database)->Execute("UPDATE M_KUNDKORG SET FKLOPNR = " + std::to_string(kJournalNumber) +
                           " WHERE KUNDKORGNR = 4001");
    }
    // Zeroing this counter only in offDatabase is what makes it the switched-off database.
    offDatabase->Execute(
        "UPDATE FIELDCOUNTERS SET COUNTER = 0 WHERE TABLENAME = 'Sirka' AND FIELDNAME = 'Bokforing_RT_Aktiv'");
  }
  static void TearDownTestSuite() {
    for (auto* database : {&onDatabase, &offDatabase}) {
      delete *database;
      *database = nullptr;
    }
  }
  // Voucher rows are cleared before every schedule, so each test sees only its own postings.
  void SetUp() override {
    for (testing::TestDatabase* database : {onDatabase, offDatabase}) {
      database->Execute("DELETE FROM M_BOKFORINGRAD_RT; DELETE FROM M_BOKFORING_RT");
    }
  }

  // One command: its steps, each in its turn of the schedule.
  void Command(testing::TestDatabase& database, Step connects, Step posts, const Schedule& schedule) {
    // Each command builds its own context and data module, so the two threads share only the
    // harness.
    CommandContext context;
    DataModule module(harness_.owner, context);
    InTurn(connects, schedule, [&] {
      module.connectionString = database.ConnectionString();
      std::string reply;
      EXPECT_TRUE(module.SetConnectionString(&reply)) << reply;
    });
    InTurn(posts, schedule, [&] {
      // The posting runs in a transaction on database2 and is committed, as a write-back's would
      // be.
      Transaction transaction(module.database2);
      PostAgencyVoucher(module.WriteBack(), module.Bookkeeping(), VoucherBasket{kJournalNumber, {}},
                        Currency{1500'0000}, kBookingKindApprovedCashDeskClaim, "ConcurrentVoucherTest");
      transaction.Commit();
    });
  }

  template <typename Work>
  void InTurn(Step step, const Schedule& schedule, Work work) {
    // The step's position in the schedule is its turn. Each step waits on its gate, runs, then
    // opens the next gate, so steps across both threads run strictly in schedule order; the last
    // turn opens nothing.
    const size_t turn = static_cast<size_t>(std::find(schedule.begin(), schedule.end(), step) - schedule.begin());
    ASSERT_TRUE(turns_[turn].Wait());
    work();
    if (turn + 1 < turns_.size()) turns_[turn + 1].Open();
  }

  static std::vector<std::string> VoucherRows(testing::TestDatabase& database) {
    std::vector<std::string> rows;
    for (const ResultRow& row :
         database.Query("SELECT VERIFIKATIONNR, KONTO FROM M_BOKFORINGRAD_RT ORDER BY BOKFORINGRAD").rows) {
      rows.push_back(row[0].AsString() + "|" + row[1].AsString());
    }
    return rows;
  }

  // Created in SetUpTestSuite and deleted in TearDownTestSuite, so both databases live across all
  // schedules.
  static inline testing::TestDatabase* onDatabase = nullptr;
  static inline testing::TestDatabase* offDatabase = nullptr;
  testing::DataModuleHarness harness_;
  // One gate per turn; the test body opens turns_[0] to start the schedule.
  std::array<testing::Gate, 4> turns_;
};

TEST_P(ConcurrentVoucherTest, EachCommandPostsByItsOwnDatabasesSwitch) {
  const Schedule& schedule = GetParam();
  std::thread on([&] { Command(*onDatabase, OnConnects, OnPosts, schedule); });
  std::thread off([&] { Command(*offDatabase, OffConnects, OffPosts, schedule); });
  // Both threads are already waiting on their first gates; opening turn 0 sets the chain going.
  turns_[0].Open();
  on.join();
  off.join();

  // Voucher 3001 gets one row on 1510 and one on 1580, whatever the interleaving.
  EXPECT_THAT(VoucherRows(*onDatabase), ElementsAre("3001|1510", "3001|1580"));
  EXPECT_THAT(VoucherRows(*offDatabase), IsEmpty());
  EXPECT_THAT(harness_.Reports(), IsEmpty());
}

std::string ScheduleName(const ::testing::TestParamInfo<Schedule>& info) {
  static constexpr const char* kNames[] = {"OnConnects", "OnPosts", "OffConnects", "OffPosts"};
  std::string name;
  // Joins the step names with underscores, e.g. OnConnects_OffConnects_OnPosts_OffPosts, to name
  // each instantiation.
  for (const Step step : info.param) name += (name.empty() ? "" : "_") + std::string(kNames[step]);
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryInterleaving, ConcurrentVoucherTest, ::testing::ValuesIn(kSchedules), ScheduleName);

}  // namespace
}  // namespace vardbro
