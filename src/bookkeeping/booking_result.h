#pragma once

#include <string>

namespace vardbro {

// What a posting answers.
inline constexpr int kBookingOk = 0;              // posted, or bookkeeping not enabled
inline constexpr int kBookingNoAccounts = 10;     // no template, or one without rows, for the kind
inline constexpr int kBookingNoTransaction = 13;  // the connection is in no transaction; nothing written
inline constexpr int kBookingException = 20;      // an error stopped the posting
// Never answered: the message of the error raised when a header or row
// cannot be written (the posting then answers kBookingException).
inline constexpr int kBookingWriteFailed = 21;

// The text of a result code, as the log entries carry it; empty for a code
// outside the list above.
std::string BookingResultText(int result);

}  // namespace vardbro
