#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bookkeeping/posting_record.h"
#include "db/bookkeeping_services.h"

// What a posting looks up in the practice tables, on the posting's
// connection. None of them raises: each handles its own failure as noted.
namespace vardbro {

// The cash desk of a voucher: its M_VERIFIKATION row's KASSANR, else the first
// of its M_HANDELSE rows; -1 when neither gives a desk other than 0. A failure
// is an error entry in the database log and gives -1.
int32_t GetKassanr(const BookkeepingServices& bookkeeping, Connection& connection, int32_t vernr);

// The clinic's responsibility unit (ANSVARSKOD) and economic unit (KORTKOD)
// into the record; both stay as they are when the clinic has no row. A
// failure is an error entry in the database log.
void GetEkenhet(const BookkeepingServices& bookkeeping, Connection& connection, int32_t kliniknr,
                PostingRecord& kontering);

// The number (BOKFSUMMOR_ID) of a sum name; -1 when it has none or on a
// failure, which is reported to the operator.
int32_t GetSummaNr(const BookkeepingServices& bookkeeping, Connection& connection, std::string_view summanamn);

// The account of a row already on the voucher with this sum number; empty
// when there is none or on a failure, which is reported to the operator.
std::string GetKontoForSumma(const BookkeepingServices& bookkeeping, Connection& connection, int32_t vernr,
                             int32_t summanr);

}  // namespace vardbro
