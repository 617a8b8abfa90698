/*
 * Posts the amount FK confirmed for a cash-desk basket. FindBasketVoucher looks up the basket's
 * voucher, clinic and default account. A VoucherBooking is then initialised, given the amount
 * under two price keys and booked on database2. Any std::exception from the lookup or the booking
 * is caught and logged, so callers never see it.
 */
#include "settlement/voucher_posting.h"

#include <exception>
#include <stdexcept>

#include "bookkeeping/booking_rt.h"
#include "db/writeback/amount_text.h"
#include "util/scope_exit.h"

namespace vardbro {

namespace {

struct BasketVoucher {
  int32_t vernr = 0;
  int32_t kliniknr = 0;
  std::string defaultAccount;
};

BasketVoucher FindBasketVoucher(const WriteBackServices& writeBack, const VoucherBasket& basket) {
  // A journal number, when present, selects the journal-row query; otherwise the claim-id query is
  // used. The chosen query is closed before its parameter is set and again on every exit.
  SqlQuery& query = basket.fklopnr ? writeBack.queries.voucherOfJournalRow : writeBack.queries.voucherOfClaimId;
  query.Close();
  if (basket.fklopnr) {
    query.ParamByName("FKLOPNR").SetAsInteger(*basket.fklopnr);
  } else {
    query.ParamByName("CLAIMID").SetAsString(basket.claimId);
  }
  query.Open();
  // No matching basket throws, and the caller's catch turns that into a logged error, so nothing
  // is booked.
  if (query.IsEmpty()) {
    query.Close();
    throw std::runtime_error(
        "no basket with a voucher, its events and its clinic for " +
        (basket.fklopnr ? "FKLOPNR = " + std::to_string(*basket.fklopnr) : "CLAIMID = " + basket.claimId));
  }
  BasketVoucher found{static_cast<int32_t>(query.FieldByName("VERIFIKATIONNR").AsInteger()),
                      static_cast<int32_t>(query.FieldByName("KLINIKNR").AsInteger()),
                      query.FieldByName("DEFAULTMAKKONTO").AsString()};
  query.Close();
  return found;
}

}  // namespace

void PostAgencyVoucher(const WriteBackServices& writeBack, const BookkeepingServices& bookkeeping,
                       const VoucherBasket& basket, Currency amount, int32_t kind, std::string_view routine) {
  try {
    const BasketVoucher voucher = FindBasketVoucher(writeBack, basket);
    const int32_t vernr = voucher.vernr;
    VoucherBooking booking(bookkeeping);
    // EndBooking runs on every exit from this block, including a throw from InitBooking or
    // BookThis.
    const ScopeExit ended([&booking] { booking.EndBooking(); });
    booking.InitBooking(bookkeeping.postingSwitchedOn, true, voucher.defaultAccount,
                        bookkeeping.report.Reporting().LoggDir());
    // Summor may return null; then no amounts are added, but BookThis still runs.
    if (PostingSums* sums = booking.Summor()) {
      sums->AddPris("%TerapibeloppFK%", vernr, amount);
      sums->AddPris("%FK Ersättning%", vernr, amount);
    }
    const int result = booking.BookThis(kind, voucher.kliniknr, writeBack.database2, false);
    // Only a positive result code is reported; zero or a negative result passes silently.
    if (result > 0) {
      bookkeeping.report.LogError(std::string(routine) +
                                      ".Bokforing. BookThis returnerade följande fel: " + std::to_string(result) +
                                      ", vernr: " + std::to_string(vernr) + ", ClaimAmount: " + CurrencyText(amount),
                                  "Bokforing_");
    }
  } catch (const std::exception& error) {
    // Only std::exception and its subclasses are caught here; the message goes to Bokforing_
    // prefixed with the routine name.
    bookkeeping.report.LogError("Error in " + std::string(routine) + ".Bokforing: " + error.what(), "Bokforing_");
  }
}

}  // namespace vardbro
