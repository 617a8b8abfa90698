#pragma once

#include "bookkeeping/posting_record.h"
#include "db/bookkeeping_services.h"

// Writing a voucher into M_BOKFORING_RT (header) and M_BOKFORINGRAD_RT (rows),
// on the posting's connection and in its transaction. Every value from the
// record is bound as a parameter. Each step is logged START and SLUT in the
// database log; a failure is an error entry there and answers
// kBookingException, otherwise kBookingOk.
namespace vardbro {

// Writes the voucher's header unless it already has one (a voucher keeps its
// first header; later postings add rows under it).
int SkapaBokforingHeader(const BookkeepingServices& bookkeeping, Connection& connection,
                         const PostingRecord& kontering);

// Writes one row numbered after the voucher's highest row, the amount in the
// column debetOrKredit names (a side other than DEBET or KREDIT is a failure).
int SkapaBokforingRad(const BookkeepingServices& bookkeeping, Connection& connection, const PostingRecord& kontering);

}  // namespace vardbro
