/*
 * Checks VoucherBooking end to end against a shared, upgraded database. Each case clears the
 * tables it touches, loads the practice data plus its own templates and voucher rows, and runs one
 * posting on a freshly connected module's second connection. It then compares the written rows,
 * headers and database log entries with what it expects. The table-driven test covers template
 * choice, skipped sums, side flips, carried accounts, quoting, the missing transaction and write
 * failures. Separate tests cover the full step log, where error entries go, the bookkeeping switch
 * and the writers called directly.
 */
#include "bookkeeping/booking_rt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bookkeeping/voucher_writing.h"
#include "db/odbc/transaction.h"
#include "support/data_module_harness.h"
#include "util/manual_clock.h"

namespace vardbro {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Matcher;
using ::testing::StartsWith;

// Practice data every case starts from: two sum names, accounts M1 … M9 (the
// template of the same number posts to its account), two transaction kinds,
// clinic 7 with desks 5 and 6, desk 8 of clinic 9.
constexpr const char* kPracticeData =
    "INSERT INTO M_BOKFSUMMOR_RT VALUES (1, '%TerapibeloppFK%'), (2, '%FK Ersättning%');"
    "INSERT INTO M_KONTOPLAN_RT SELECT n, 'M' || n, 'Konto ' || n FROM generate_series(1, 9) AS n;"
    "INSERT INTO M_BOKFHANDELSE_KUND_RT VALUES (1, 'Godkänd ersättning'), (28, 'Utbetalning från FK');"
    "INSERT INTO M_MOTPART_RT VALUES (1, 'FK');"
    "INSERT INTO TRKLINIK (KLINIKNR, ANSVARSKOD, KORTKOD) VALUES (7, 'A7', 'E7');"
    "INSERT INTO M_KASSA_KLINIK VALUES (5, 7), (6, 7), (8, 9);";

// Every table a case reads or writes; Reset empties all of them so that no case sees another's
// rows or log entries.
constexpr const char* kTablesUsed[] = {"LOGGNING",       "FIELDCOUNTERS",    "M_BOKFSUMMOR_RT",
                                       "M_KONTOPLAN_RT", "M_MOTPART_RT",     "M_BOKFHANDELSE_KUND_RT",
                                       "TRKLINIK",       "M_KASSA_KLINIK",   "M_BOKFHANDELSE_KONTERINGMALL_RT",
                                       "M_VERIFIKATION", "M_HANDELSE",       "M_BOKFHANDELSE_KONTERINGMALLRAD_RT",
                                       "M_BOKFORING_RT", "M_BOKFORINGRAD_RT"};

// A row of template `mall` posting sum `summa` to account M<konto>.
std::string TemplateRow(int mall, int konto, int summa, const std::string& side) {
  // Columns in table order: template id, account id (account M<konto> in the practice data), sum
  // id and side.
  return "INSERT INTO M_BOKFHANDELSE_KONTERINGMALLRAD_RT VALUES (" + std::to_string(mall) + ", " +
         std::to_string(konto) + ", " + std::to_string(summa) + ", '" + side + "');";
}

// Template `mall` of `kind` for desk `kassanr` (SQL text, may be NULL),
// counterpart FK, with one row posting %TerapibeloppFK% to account M<mall>.
std::string Template(int mall, int kind, const std::string& kassanr, const std::string& side = "DEBET") {
  // The last value, 1, is M_MOTPART_RT's FK, which every Row expects as counterpart. kassanr goes
  // in unquoted, as in "-1", "5" or "NULL".
  return "INSERT INTO M_BOKFHANDELSE_KONTERINGMALL_RT VALUES (" + std::to_string(mall) + ", " + std::to_string(kind) +
         ", " + kassanr + ", 1);" + TemplateRow(mall, mall, 1, side);
}

// Currency counts 1/10000 krona, so Amount(150) is 1500000 units, which the rows show as 150.
Currency Amount(int64_t kronor) { return Currency{kronor * 10000}; }

// Both sums belong to voucher 100, the voucher every expectation names.
PostingSum Terapibelopp(int64_t kronor) { return {Amount(kronor), "%TerapibeloppFK%", 100}; }
PostingSum FkErsattning(int64_t kronor) { return {Amount(kronor), "%FK Ersättning%", 100}; }

// A header or row of voucher 100 that an earlier posting left.
constexpr const char* kEarlierHeader = "INSERT INTO M_BOKFORING_RT VALUES (100, '2024-01-01', 'Tidigare', 'KASSA');";
std::string EarlierRow(int rad, const std::string& konto, int summanr) {
  // Writes 150 in KREDIT with HANDELSEID 1; the other columns stay NULL, which EarlierRowAsRead
  // shows as empty fields.
  return "INSERT INTO M_BOKFORINGRAD_RT (VERIFIKATIONNR, BOKFORINGRAD, KONTO, KREDIT, SUMMANR, HANDELSEID) "
         "VALUES (100, " +
         std::to_string(rad) + ", '" + konto + "', 150, " + std::to_string(summanr) + ", 1);";
}

const std::string kStart = "Booking_RT|Bookthis START.";
const std::string kSlut = "Booking_RT|Bookthis SLUT.";
// The fixed part of the error entry: the date from clock_ and avvem FK. Each case appends the
// exception's text.
const std::string kPostingFailed =
    "BookThis_RT|Det gick inte att bokföra denna posten.2024-03-05\r\nVernr: 100\r\nAvvem: FK\r\n";

class BookingTest : public testing::UpgradedDatabaseSuite {
 protected:
  void SetUp() override { Reset(); }

  // Every case starts from the practice data on a freshly connected module.
  void Reset() {
    // Some cases add this constraint to make row writes fail; dropping it first keeps it from
    // outliving its case.
    sharedDatabase->Execute("ALTER TABLE M_BOKFORINGRAD_RT DROP CONSTRAINT IF EXISTS refused_account");
    for (const char* table : kTablesUsed) sharedDatabase->Execute(std::string("DELETE FROM ") + table);
    sharedDatabase->Execute(kPracticeData);
    // A new module per case, so flags narrowed by InitBooking in one case are back on in the next.
    module_ = harness_.Connected(*sharedDatabase);
  }

  void SwitchDatabaseLogOn() {
    // Inserts the row that turns the database event log on. Reset's DELETE removes it again, so
    // each case inserts it anew.
    sharedDatabase->Execute("INSERT INTO FIELDCOUNTERS VALUES ('Sirka', 'Loggining_RT', 1)");
  }

  // One posting as the write-back runs it, on database2 inside a transaction
  // (unless told otherwise), which is committed afterwards when still open.
  int Post(const std::vector<PostingSum>& sums, int32_t kind, int32_t kliniknr, bool inTransaction = true,
           bool rollbackOnError = false) {
    VoucherBooking booking(module_->Bookkeeping());
    // InitBooking does not use the account and directory arguments.
    EXPECT_TRUE(booking.InitBooking(true, true, "1930", "/tmp/"));
    for (const PostingSum& sum : sums) booking.Summor()->AddPris(sum.summatyp, sum.vernr, sum.summa);
    std::optional<Transaction> posting;
    // Kept in an optional so that the no-transaction case can run BookThis outside any
    // transaction.
    if (inTransaction) posting.emplace(module_->database2);
    const int result = booking.BookThis(kind, kliniknr, module_->database2, rollbackOnError);
    booking.EndBooking();
    // EndBooking releases the list, so Summor() is null again.
    EXPECT_EQ(booking.Summor(), nullptr);
    if (posting) posting->Commit();
    return result;
  }

  std::vector<std::string> Rows() {
    return Lines(
        "SELECT VERIFIKATIONNR, BOKFORINGRAD, KONTO, DEBET, KREDIT, MOTPART, EKENHET, ANSVARSENHET, BESKRIVNING, "
        "SUMMANR, HANDELSEID FROM M_BOKFORINGRAD_RT ORDER BY VERIFIKATIONNR, BOKFORINGRAD");
  }
  std::vector<std::string> Headers() {
    return Lines("SELECT VERIFIKATIONNR, BESKRIVNING, AVVEM FROM M_BOKFORING_RT ORDER BY VERIFIKATIONNR");
  }
  // The database log as "position|message", or with the action too.
  std::vector<std::string> LogEntries() { return Lines("SELECT PRG_POSITION, ERRORMSG FROM LOGGNING ORDER BY LOPNR"); }
  std::vector<std::string> LogEntriesWithActions() {
    return Lines("SELECT PRG_POSITION, UACTION, ERRORMSG FROM LOGGNING ORDER BY LOPNR");
  }

  std::vector<std::string> Lines(const std::string& statement) {
    std::vector<std::string> lines;
    for (const ResultRow& row : sharedDatabase->Query(statement).rows) {
      std::string line;
      // Columns are joined with |, and a NULL column reads as an empty field, as EarlierRowAsRead
      // expects.
      for (size_t i = 0; i < row.size(); ++i) line += (i == 0 ? "" : "|") + row[i].AsString();
      lines.push_back(line);
    }
    return lines;
  }

  // A fixed time, so Today() in error entries is always 2024-03-05.
  ManualClock clock_{LocalDateTime{2024, 3, 5, 10, 0, 0}};
  testing::DataModuleHarness harness_{clock_};
  std::unique_ptr<DataModule> module_;
};

struct PostingCase {
  const char* name;
  std::string setup;
  std::vector<PostingSum> sums;
  int32_t kind;
  int32_t kliniknr;
  int expectedResult;
  std::vector<std::string> expectedRows;
  std::vector<std::string> expectedHeaders;
  // The log without the header and row steps' START and SLUT entries.
  std::vector<Matcher<std::string>> expectedLog;
  // false runs BookThis with no transaction open.
  bool inTransaction = true;
  // true asks BookThis to roll the caller's transaction back on a failure.
  bool rollbackOnError = false;
};

const std::vector<std::string> kNoLines;
// The header a first posting writes: voucher 100, kind 1's description and avvem FK.
const std::vector<std::string> kNewHeader = {"100|Godkänd ersättning|FK"};
// The expected row of voucher 100, with counterpart FK, units E7 and A7 from clinic 7, and by
// default the account's description. Example: Row(1, "M2", "150", "0", 1) gives
// "100|1|M2|150|0|FK|E7|A7|Konto 2|1|1".
std::string Row(int rad, const std::string& konto, const std::string& debet, const std::string& kredit, int summanr,
                int kind = 1, const std::string& beskrivning = "") {
  return "100|" + std::to_string(rad) + "|" + konto + "|" + debet + "|" + kredit + "|FK|E7|A7|" +
         (beskrivning.empty() ? "Konto " + konto.substr(1) : beskrivning) + "|" + std::to_string(summanr) + "|" +
         std::to_string(kind);
}
std::string EarlierRowAsRead(int rad, const std::string& konto, int summanr) {
  return "100|" + std::to_string(rad) + "|" + konto + "|0|150|||||" + std::to_string(summanr) + "|1";
}

// Template 1 is for every desk, 2 for desk 5 and 3 for desk 6, and each posts to its own account
// M1, M2 or M3.
const std::string kDeskTemplates = Template(1, 1, "-1") + Template(2, 1, "5") + Template(3, 1, "6");

// In the write-failure case the loop stops at the second sum, so Terapibelopp(10) is never
// written. With rollbackOnError the header and the first row are undone too. In the quoting case,
// texts with quotes reach the header and rows unchanged.
TEST_F(BookingTest, PostsTheSumsByTheTemplateOfKindAndDesk) {
  // Cases without an M_VERIFIKATION row have no desk, so GetKassanr gives -1. In the highest-desk
  // case, desk 7 has no M_KASSA_KLINIK row and counts as a desk of no clinic, beating 5, while
  // desk 8 belongs to clinic 9. In the payment case, sum 1 keeps template account M1 although the
  // voucher used ANNAN for it, because only %FK Ersättning% is carried. Sum 2 takes GODK, with its
  // side DEBET from the template row.
  const std::vector<PostingCase> cases = {
      {"the desk's own template wins over the one for every desk",
       "INSERT INTO M_VERIFIKATION (VERIFIKATIONNR, KASSANR) VALUES (100, 5);" + kDeskTemplates,
       {Terapibelopp(150)},
       1,
       7,
       kBookingOk,
       {Row(1, "M2", "150", "0", 1)},
       kNewHeader,
       {kStart, kSlut}},
      {"the desk comes from the voucher's events when the voucher names none",
       "INSERT INTO M_VERIFIKATION (VERIFIKATIONNR, KASSANR) VALUES (100, 0);"
       "INSERT INTO M_HANDELSE (HANDELSENR, VERIFIKATIONNR, KASSANR) VALUES (1, 100, 6);" +
           kDeskTemplates,
       {Terapibelopp(150)},
       1,
       7,
       kBookingOk,
       {Row(1, "M3", "150", "0", 1)},
       kNewHeader,
       {kStart, kSlut}},
      {"without a desk the template without a desk number comes first",
       Template(1, 1, "-1") + Template(2, 1, "5") + Template(3, 1, "NULL") + Template(4, 1, "8"),
       {Terapibelopp(150)},
       1,
       7,
       kBookingOk,
       {Row(1, "M3", "150", "0", 1)},
       kNewHeader,
       {kStart, kSlut}},
      {"without a desk the highest desk of the clinic or of no clinic comes next; other clinics' desks are out",
       Template(1, 1, "-1") + Template(2, 1, "5") + Template(3, 1, "7") + Template(4, 1, "8"),
       {Terapibelopp(150)},
       1,
       7,
       kBookingOk,
       {Row(1, "M3", "150", "0", 1)},
       kNewHeader,
       {kStart, kSlut}},
      {"without a desk the template for every desk comes last",
       Template(1, 1, "-1") + Template(4, 1, "8"),
       {Terapibelopp(150)},
       1,
       7,
       kBookingOk,
       {Row(1, "M1", "150", "0", 1)},
       kNewHeader,
       {kStart, kSlut}},
      {"no template for the kind: 10 and no further entry",
       Template(1, 28, "-1"),
       {Terapibelopp(150)},
       1,
       7,
       kBookingNoAccounts,
       kNoLines,
       kNoLines,
       {kStart}},
      {"a template without rows: 10 with its error entry and no SLUT",
       "INSERT INTO M_BOKFHANDELSE_KONTERINGMALL_RT VALUES (1, 1, -1, 1);",
       {Terapibelopp(150)},
       1,
       7,
       kBookingNoAccounts,
       kNoLines,
       kNoLines,
       {kStart, "BookThis_RT|Vernr: 100  FKHändelse: 1 Det finns inga konto kopplade till denna händelse."}},
      {"zero sums and sums without a template row (the name matched exactly) write nothing",
       Template(1, 1, "-1"),
       {Terapibelopp(0), FkErsattning(150), {Amount(150), "%terapibeloppfk%", 100}},
       1,
       7,
       kBookingOk,
       kNoLines,
       kNoLines,
       {kStart, kSlut}},
      {"a negative amount goes as its absolute value to the other side",
       Template(1, 1, "-1") + TemplateRow(1, 2, 2, "kredit"),
       {Terapibelopp(-150), {Currency{-1502500}, "%FK Ersättning%", 100}},
       1,
       7,
       kBookingOk,
       {Row(1, "M1", "0", "150", 1), Row(2, "M2", "150.25", "0", 2)},
       kNewHeader,
       {kStart, kSlut}},
      {"a second posting on a voucher keeps its header and numbers its rows after the earlier ones",
       Template(1, 1, "-1") + kEarlierHeader + EarlierRow(1, "X1", 2) + EarlierRow(2, "X2", 2),
       {Terapibelopp(150)},
       1,
       7,
       kBookingOk,
       {EarlierRowAsRead(1, "X1", 2), EarlierRowAsRead(2, "X2", 2), Row(3, "M1", "150", "0", 1)},
       {"100|Tidigare|KASSA"},
       {kStart, kSlut}},
      {"a payment posts its FK Ersättning to the account the approval used on the voucher",
       Template(1, 28, "-1", "KREDIT") + TemplateRow(1, 2, 2, "DEBET") + kEarlierHeader + EarlierRow(1, "ANNAN", 1) +
           EarlierRow(2, "GODK", 2),
       {Terapibelopp(150), FkErsattning(150)},
       28,
       7,
       kBookingOk,
       {EarlierRowAsRead(1, "ANNAN", 1), EarlierRowAsRead(2, "GODK", 2), Row(3, "M1", "0", "150", 1, 28),
        Row(4, "GODK", "150", "0", 2, 28, "Konto 2")},
       {"100|Tidigare|KASSA"},
       {kStart, kSlut}},
      {"only the payment kind carries the account over",
       Template(1, 1, "-1") + TemplateRow(1, 2, 2, "KREDIT") + kEarlierHeader + EarlierRow(1, "GODK", 2),
       {FkErsattning(150)},
       1,
       7,
       kBookingOk,
       {EarlierRowAsRead(1, "GODK", 2), Row(2, "M2", "0", "150", 2)},
       {"100|Tidigare|KASSA"},
       {kStart, kSlut}},
      {"single quotes in the practice tables' texts are written as they are",
       "UPDATE M_BOKFHANDELSE_KUND_RT SET BESKRIVNING = 'Kund''s ersättning'' ); DROP TABLE LOGGNING; --' "
       "WHERE BOKFHANDELSE_KUND_ID = 1;"
       "UPDATE M_KONTOPLAN_RT SET KONTO = '15''10', BESKRIVNING = 'O''Neills konto' WHERE KONTOPLAN_ID = 1;"
       "UPDATE M_MOTPART_RT SET MOTPART = 'O''Hara';"
       "UPDATE TRKLINIK SET ANSVARSKOD = 'A''7', KORTKOD = 'E''7';" +
           Template(1, 1, "-1"),
       {Terapibelopp(150)},
       1,
       7,
       kBookingOk,
       {"100|1|15'10|150|0|O'Hara|E'7|A'7|O'Neills konto|1|1"},
       {"100|Kund's ersättning' ); DROP TABLE LOGGNING; --|FK"},
       {kStart, kSlut}},
      {"without a transaction: 13, nothing written, only the START entry",
       Template(1, 1, "-1"),
       {Terapibelopp(150)},
       1,
       7,
       kBookingNoTransaction,
       kNoLines,
       kNoLines,
       {kStart},
       false},
      {"a row that cannot be written stops the posting at that sum: 20, earlier rows stay",
       Template(1, 1, "-1") + TemplateRow(1, 2, 2, "DEBET") +
           "ALTER TABLE M_BOKFORINGRAD_RT ADD CONSTRAINT refused_account CHECK (KONTO <> 'M2');",
       {Terapibelopp(150), FkErsattning(150), Terapibelopp(10)},
       1,
       7,
       kBookingException,
       {Row(1, "M1", "150", "0", 1)},
       kNewHeader,
       {kStart,
        StartsWith("SkapaBokforingRad|Det gick inte att skriva raden för bokföringsposten. Verifikationnr: 100 "),
        kPostingFailed + " Det blev fel med bokföringen.", kSlut}},
      {"a failure rolls the caller's transaction back when asked to",
       Template(1, 1, "-1") + TemplateRow(1, 2, 2, "DEBET") +
           "ALTER TABLE M_BOKFORINGRAD_RT ADD CONSTRAINT refused_account CHECK (KONTO <> 'M2');",
       {Terapibelopp(150), FkErsattning(150)},
       1,
       7,
       kBookingException,
       kNoLines,
       kNoLines,
       {kStart, StartsWith("SkapaBokforingRad|"), kPostingFailed + " Det blev fel med bokföringen.", kSlut},
       true,
       true},
      {"a template side that names no amount column is a failure",
       Template(1, 1, "-1", "SIDA"),
       {Terapibelopp(150)},
       1,
       7,
       kBookingException,
       kNoLines,
       kNoLines,
       {kStart, kPostingFailed + "okänd sida 'SIDA' i konteringsmallen", kSlut}},
  };
  // Each case starts from clean tables and a new module, then adds its setup and the log switch.
  for (const PostingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    sharedDatabase->Execute(c.setup);
    SwitchDatabaseLogOn();
    EXPECT_EQ(Post(c.sums, c.kind, c.kliniknr, c.inTransaction, c.rollbackOnError), c.expectedResult);
    EXPECT_EQ(Rows(), c.expectedRows);
    EXPECT_EQ(Headers(), c.expectedHeaders);
    std::vector<std::string> log;
    for (const std::string& entry : LogEntries()) {
      // Drops the writers' Skapar entries and InitBooking's entries, which the next test checks on
      // their own.
      if (entry.find("|Skapar ") == std::string::npos && entry.find("|Bokföringen initieras ") == std::string::npos) {
        log.push_back(entry);
      }
    }
    // The entries must match in order and in count.
    EXPECT_THAT(log, ElementsAreArray(c.expectedLog));
  }
}

// The full log of a successful posting, with actions. InitBooking, BookThis and each writer log a
// START and SLUT pair, and the writers name the voucher in the action.
TEST_F(BookingTest, EveryStepIsLoggedWithItsActionAndPosition) {
  sharedDatabase->Execute(Template(1, 1, "-1"));
  SwitchDatabaseLogOn();
  ASSERT_EQ(Post({Terapibelopp(150)}, 1, 7), kBookingOk);
  EXPECT_THAT(LogEntriesWithActions(),
              ElementsAre("InitBooking||Bokföringen initieras START.", "||Bokföringen initieras SLUT.",
                          "Booking_RT|BookThis|Bookthis START.",
                          "SkapaBokforingHeader|vernr = 100|Skapar bokföring header START",
                          "||Skapar bokföring header SLUT", "SkapaBokforingRad|vernr = 100|Skapar bokföringsrad START",
                          "||Skapar bokföringsrad SLUT", "Booking_RT|BookThis|Bookthis SLUT."));
  // Both writers stamp a date: the header's DATUM and the row's SKAPAD_DATUM.
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM M_BOKFORING_RT WHERE DATUM IS NOT NULL"), "1");
  EXPECT_EQ(sharedDatabase->Scalar("SELECT COUNT(*) FROM M_BOKFORINGRAD_RT WHERE SKAPAD_DATUM IS NOT NULL"), "1");
}

// Without SwitchDatabaseLogOn no step entry appears, yet the error entry is still written.
TEST_F(BookingTest, ErrorEntriesIgnoreTheLogSwitchAndGoToTheFileLogWhileKeptFromTheDatabase) {
  sharedDatabase->Execute("INSERT INTO M_BOKFHANDELSE_KONTERINGMALL_RT VALUES (1, 1, -1, 1)");  // no rows
  EXPECT_EQ(Post({Terapibelopp(150)}, 1, 7), kBookingNoAccounts);
  EXPECT_THAT(LogEntries(), ElementsAre(StartsWith("BookThis_RT|Vernr: 100  FKHändelse: 1 ")));

  sharedDatabase->Execute("DELETE FROM LOGGNING");
  VoucherBooking booking(module_->Bookkeeping());
  // With errorsToDatabaseLog off, the same error goes only to the file log, with its position as
  // prefix.
  ASSERT_TRUE(booking.InitBooking(true, false, "", ""));
  booking.Summor()->AddPris("%TerapibeloppFK%", 100, Amount(150));
  Transaction posting(module_->database2);
  EXPECT_EQ(booking.BookThis(1, 7, module_->database2, false), kBookingNoAccounts);
  booking.EndBooking();
  EXPECT_TRUE(LogEntries().empty());
  EXPECT_TRUE(harness_.Reported("BookThis_RT: Vernr: 100  FKHändelse: 1 Det finns inga konto"));
}

// otherCommand is connected before the switch and keeps bookkeeping allowed, since each module has
// its own flags.
TEST_F(BookingTest, ASwitchedOffPostingDoesNothingOnItsModuleUntilTheModuleConnectsAgain) {
  sharedDatabase->Execute(Template(1, 1, "-1"));
  SwitchDatabaseLogOn();
  const auto otherCommand = harness_.Connected(*sharedDatabase);
  VoucherBooking booking(module_->Bookkeeping());
  // false clears the flag, so no list is made and BookThis answers kBookingOk without logging or
  // writing.
  EXPECT_FALSE(booking.InitBooking(false, true, "", ""));
  EXPECT_EQ(booking.Summor(), nullptr);
  Transaction posting(module_->database2);
  EXPECT_EQ(booking.BookThis(1, 7, module_->database2, false), kBookingOk);
  booking.EndBooking();
  posting.Commit();
  EXPECT_FALSE(VoucherBooking(module_->Bookkeeping()).InitBooking(true, true, "", ""));  // the flag stays off
  EXPECT_TRUE(otherCommand->bookkeepingFlags.bookkeepingAllowed);
  EXPECT_TRUE(LogEntries().empty());
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(Headers().empty());

  // Connecting again restores the flag, and posting works again.
  module_ = harness_.Connected(*sharedDatabase);
  EXPECT_TRUE(module_->bookkeepingFlags.bookkeepingAllowed);
  EXPECT_EQ(Post({Terapibelopp(150)}, 1, 7), kBookingOk);
  EXPECT_EQ(Rows().size(), 1u);
}

// Calls the writers directly. A record with its own datum keeps it, and a side naming two columns
// is refused with an error entry.
TEST_F(BookingTest, TheWritersTakeAGivenDateAndRefuseAnyOtherAmountColumn) {
  PostingRecord kontering;
  kontering.vernr = 200;
  kontering.datum = DateTimeValue{LocalDateTime{2024, 1, 2, 3, 4, 5}};
  kontering.beskrivning = "Manuell";
  kontering.avvem = "FK";
  kontering.debetOrKredit = "DEBET, KREDIT";
  kontering.belopp = Amount(5);
  Transaction posting(module_->database2);
  EXPECT_EQ(SkapaBokforingHeader(module_->Bookkeeping(), module_->database2, kontering), kBookingOk);
  // The row's failure answers kBookingException rather than raising, and the header written just
  // before it stays.
  EXPECT_EQ(SkapaBokforingRad(module_->Bookkeeping(), module_->database2, kontering), kBookingException);
  posting.Commit();
  EXPECT_EQ(sharedDatabase->Scalar("SELECT DATUM FROM M_BOKFORING_RT WHERE VERIFIKATIONNR = 200"),
            "2024-01-02 03:04:05");
  EXPECT_TRUE(Rows().empty());
  EXPECT_THAT(LogEntries(), ElementsAre("SkapaBokforingRad|Det gick inte att skriva raden för bokföringsposten. "
                                        "Verifikationnr: 200 okänd sida för beloppet: 'DEBET, KREDIT'"));
}

}  // namespace
}  // namespace vardbro
