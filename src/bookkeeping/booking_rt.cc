/*
 * Turns the sums collected in PostingSums into voucher rows. BookThis first checks the bookkeeping
 * flag and the open transaction. PostSums then takes the desk from the last sum's voucher, finds
 * the template and its rows, and fills the shared fields of one PostingRecord. For each non-zero
 * sum with a template row of the same name, it sets the sum number, account, counterpart and side,
 * then writes the header and the row. Any exception ends in BookThis as kBookingException.
 */
#include "bookkeeping/booking_rt.h"

#include <algorithm>
#include <array>
#include <exception>
#include <limits>
#include <stdexcept>

#include "bookkeeping/account_template.h"
#include "bookkeeping/booking_log.h"
#include "bookkeeping/booking_lookups.h"
#include "bookkeeping/voucher_writing.h"
#include "db/odbc/transaction.h"
#include "db/query/database_time.h"

namespace vardbro {

namespace {

// Sums whose account, for the paired kind, is the one already used for the
// same sum on the voucher: a payment is posted against the account its
// approval went to.
struct CarriedAccount {
  int32_t kind;
  std::string_view summanamn;
};
// AccountFor checks each entry. Example: for kind 28 and sum %FK Ersättning%, a voucher whose
// earlier row for that sum went to GODK posts to GODK instead of the template's account. Kinds not
// listed always take the template's account.
constexpr std::array<CarriedAccount, 3> kCarriedAccounts{{
    {28, "%FK Ersättning%"},
    {29, "%LT Ersättning%"},
    {25, "%Fakturabelopp%"},
}};

std::string Today(const Clock& clock) { return FormatDateTime(DatabaseToday(clock)); }

// The side and amount a sum is written with: a negative amount goes as its
// absolute value on the other side.
void SetSideAndAmount(PostingRecord& kontering, const std::string& templateSide, Currency amount) {
  const auto side = VoucherColumn(templateSide);
  if (!side) throw std::invalid_argument("okänd sida '" + templateSide + "' i konteringsmallen");
  // Amounts are in units of 1/10000 krona. Example: -150 kronor is -1500000 units, so a DEBET
  // template row is written as KREDIT 1500000.
  if (amount.units >= 0) {
    kontering.debetOrKredit = *side;
    kontering.belopp = amount;
    return;
  }
  // Negating the smallest int64 would overflow, so that amount is refused; BookThis turns the
  // exception into kBookingException.
  if (amount.units == std::numeric_limits<int64_t>::min()) throw std::out_of_range("beloppet är för stort");
  kontering.debetOrKredit = *side == "DEBET" ? "KREDIT" : "DEBET";
  kontering.belopp = Currency{-amount.units};
}

}  // namespace

bool VoucherBooking::InitBooking(bool enabled, bool errorsToDatabaseLog, std::string_view, std::string_view) {
  BookkeepingFlags& flags = bookkeeping_.flags;
  if (!enabled) flags.bookkeepingAllowed = false;
  if (!errorsToDatabaseLog) flags.errorsToDatabaseLog = false;
  if (!flags.bookkeepingAllowed) return false;
  LogBookingStep(bookkeeping_, "Bokföringen initieras START.", "", "InitBooking");
  summor_ = std::make_unique<PostingSums>();
  LogBookingStep(bookkeeping_, "Bokföringen initieras SLUT.", "", "");
  return true;
}

int VoucherBooking::BookThis(int32_t kind, int32_t kliniknr, Connection& connection, bool rollbackOnError) {
  if (!bookkeeping_.flags.bookkeepingAllowed) return kBookingOk;
  // START is logged before the transaction check, so a kBookingNoTransaction answer leaves only
  // this entry.
  LogBookingStep(bookkeeping_, "Bookthis START.", "BookThis", "Booking_RT");
  if (!connection.InTransaction()) return kBookingNoTransaction;
  // Declared outside the try so that the error entry can report the voucher number and avvem that
  // PostSums had reached.
  PostingRecord kontering;
  int result = kBookingOk;
  try {
    result = PostSums(kind, kliniknr, connection, kontering);
  } catch (const std::exception& error) {
    LogBookingError(bookkeeping_,
                    "Det gick inte att bokföra denna posten." + Today(bookkeeping_.clock) + "\r\nVernr: " +
                        std::to_string(kontering.vernr) + "\r\nAvvem: " + kontering.avvem + "\r\n" + error.what(),
                    "BookThis_RT");
    // The caller's transaction: nothing of its work stays.
    if (rollbackOnError) RollbackOpenTransaction(connection);
    result = kBookingException;
  }
  // A kind with no template rows returns here without a SLUT entry; a caught exception still gets
  // its SLUT.
  if (result == kBookingNoAccounts) return result;
  LogBookingStep(bookkeeping_, "Bookthis SLUT.", "BookThis", "Booking_RT");
  return result;
}

int VoucherBooking::PostSums(int32_t kind, int32_t kliniknr, Connection& connection, PostingRecord& kontering) {
  if (!summor_ || summor_->Items().empty()) return kBookingOk;
  const std::vector<PostingSum>& sums = summor_->Items();
  // The desk comes from the last sum's voucher and serves every sum in the list.
  const int32_t lastVernr = sums.back().vernr;

  const int32_t kassanr = GetKassanr(bookkeeping_, connection, lastVernr);
  const auto mallId = FindAccountTemplate(connection, kind, kliniknr, kassanr);
  if (!mallId) return kBookingNoAccounts;
  const std::vector<AccountTemplateRow> rows = ReadAccountTemplateRows(connection, *mallId);
  if (rows.empty()) {
    LogBookingError(bookkeeping_,
                    "Vernr: " + std::to_string(lastVernr) + "  " + std::string(kBookedBy) +
                        "Händelse: " + std::to_string(kind) + " " + BookingResultText(kBookingNoAccounts),
                    "BookThis_RT");
    return kBookingNoAccounts;
  }

  kontering.kliniknr = kliniknr;
  kontering.kassanr = kassanr;
  kontering.avvem = std::string(kBookedBy);
  GetEkenhet(bookkeeping_, connection, kliniknr, kontering);

  for (const PostingSum& sum : sums) {
    kontering.vernr = sum.vernr;
    kontering.belopp = sum.summa;
    if (sum.summa.units == 0) continue;
    // The match against the template row's sum name is exact and case-sensitive. The first row
    // with that name wins, in the order ReadAccountTemplateRows returned.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const AccountTemplateRow& candidate) {
      return candidate.summanamn == sum.summatyp;
    });
    if (row == rows.end()) continue;
    kontering.beskrivning = row->beskrivning;
    kontering.summanr = GetSummaNr(bookkeeping_, connection, sum.summatyp);
    kontering.handelseid = kind;
    kontering.konto = AccountFor(kind, connection, kontering, row->konto);
    kontering.motpart = row->motpart;
    kontering.beskrivningRad = row->kontobeskrivning;
    SetSideAndAmount(kontering, row->debetOrKredit, sum.summa);
    // Every sum calls both writers. A non-Ok answer from either ends the loop with an exception,
    // and the rows written before it stay in the transaction. The || skips the row when the header
    // fails.
    if (SkapaBokforingHeader(bookkeeping_, connection, kontering) != kBookingOk ||
        SkapaBokforingRad(bookkeeping_, connection, kontering) != kBookingOk) {
      throw std::runtime_error(BookingResultText(kBookingWriteFailed));
    }
  }
  return kBookingOk;
}

std::string VoucherBooking::AccountFor(int32_t kind, Connection& connection, const PostingRecord& kontering,
                                       const std::string& templateAccount) {
  for (const CarriedAccount& carried : kCarriedAccounts) {
    // Example with the practice data: for kind 28, %FK Ersättning% is number 2, so a sum numbered
    // 2 on voucher 100 reads that voucher's SUMMANR 2 row and takes its account. An empty answer
    // falls through to the template's account.
    if (carried.kind != kind || GetSummaNr(bookkeeping_, connection, carried.summanamn) != kontering.summanr) continue;
    std::string account = GetKontoForSumma(bookkeeping_, connection, kontering.vernr, kontering.summanr);
    if (!account.empty()) return account;
  }
  return templateAccount;
}

}  // namespace vardbro
