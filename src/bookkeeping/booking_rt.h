#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bookkeeping/booking_result.h"
#include "bookkeeping/posting_record.h"
#include "bookkeeping/sum_list.h"
#include "db/bookkeeping_services.h"

// Posting FK's confirmed amounts as accounting vouchers: a list of named sums
// becomes one voucher header and one row per sum, with account, side and
// counterpart from the clinic's account templates, inside the caller's
// transaction.
namespace vardbro {

// Transaction kinds (BOKFHANDELSE_KUND_ID of the templates) that the program posts.
inline constexpr int32_t kBookingKindApprovedCashDeskClaim = 1;  // FK approved a cash-desk claim
inline constexpr int32_t kBookingKindFkPayment = 28;             // FK paid (or cancelled) a claim

// One posting, on one thread: InitBooking, AddPris on Summor() once per sum,
// BookThis, EndBooking (also after a failure). The module's bookkeeping
// flags (db/bookkeeping_flags.h) decide whether anything runs.
class VoucherBooking {
 public:
  // Log entries go through the module's database event log.
  explicit VoucherBooking(const BookkeepingServices& bookkeeping) : bookkeeping_(bookkeeping) {}

  // Narrows the module's flags with the two switches (logical and; only the
  // module's next connect sets them again) and, while bookkeeping is allowed,
  // starts an empty sum list and answers true. The default account
  // and log directory are accepted for the callers' sake and not used.
  bool InitBooking(bool enabled, bool errorsToDatabaseLog, std::string_view defaultAccount,
                   std::string_view logDirectory);
  // The sum list between a successful InitBooking and EndBooking, else null.
  PostingSums* Summor() { return summor_.get(); }

  // Posts the sums for transaction kind `kind` and clinic `kliniknr` on
  // `connection`, which must be inside a transaction; answers a result code
  // (booking_result.h). Bookkeeping not allowed: kBookingOk, nothing written
  // or logged. Zero sums and sums without a template row are skipped; a
  // list with nothing left to post writes nothing and answers kBookingOk. On
  // kBookingException the rows written before the failure stay in the
  // transaction unless `rollbackOnError` asks for it to be rolled back.
  int BookThis(int32_t kind, int32_t kliniknr, Connection& connection, bool rollbackOnError);

  // Releases the sum list.
  void EndBooking() { summor_.reset(); }

 private:
  // Steps from the cash desk to the last row; answers kBookingOk or
  // kBookingNoAccounts, raises on failures. `kontering` keeps its values for
  // the error entry.
  int PostSums(int32_t kind, int32_t kliniknr, Connection& connection, PostingRecord& kontering);
  std::string AccountFor(int32_t kind, Connection& connection, const PostingRecord& kontering,
                         const std::string& templateAccount);

  BookkeepingServices bookkeeping_;
  std::unique_ptr<PostingSums> summor_;
};

}  // namespace vardbro
