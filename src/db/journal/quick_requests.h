#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "db/data_module.h"

// Quick requests: journal rows whose answers the fetch loop polls for by
// request-id while QUICKREQUESTCOUNT is below 10 (pendingQuickRequests
// lists them). The marks run on database4, outside the answer's own database2
// transaction; their errors are logged ("GeneralError_") and swallowed.
namespace vardbro {

inline constexpr int32_t kQuickRequestPolls = 10;

// QUICKREQUESTCOUNT + 1 on the journal row of that number (the quick request
// polled for), when it exists.
void CountQuickRequestPoll(DataModule& dm, int32_t journalRow);
// QUICKREQUESTCOUNT := status (a final code: 1000 + kind, 2000 + kind, …) on
// the journal row of that number, when it exists.
void MarkQuickRequestDone(DataModule& dm, int32_t journalRow, int32_t status);
// QUICKREQUESTCOUNT := status on the journal row of that number, on database2
// in the transaction open there: an answer's write-back, which updated the
// row already, records its code with it. Errors raise (the write-back fails
// with them).
void SetQuickRequestDone(DataModule& dm, int32_t journalRow, int32_t status);

// LEVNR1 (FK's clinic id) of the clinic of the request's journal row; empty
// for an empty request-id, an unknown one, or an error (logged).
std::string GetClinicIdViaRequestId(DataModule& dm, std::string_view requestId);

}  // namespace vardbro
