/*
 * Maps each result code of booking_result.h to the text that log entries carry; any other code
 * gives an empty string.
 */
#include "bookkeeping/booking_result.h"

namespace vardbro {

std::string BookingResultText(int result) {
  switch (result) {
    case kBookingOk:
      return "Allt gick bra.";
    case kBookingNoAccounts:
      return "Det finns inga konto kopplade till denna händelse.";
    case kBookingNoTransaction:
      return "Databasen är inte i någon transaktion.\rÅtgärden avbryts.";
    case kBookingException:
      return "Det blev en exception.";
    case kBookingWriteFailed:
      return " Det blev fel med bokföringen.";
    default:
      return {};
  }
}

}  // namespace vardbro
