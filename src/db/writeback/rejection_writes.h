#pragma once

#include <cstdint>
#include <string_view>

#include "db/writes/write_back_services.h"

// What FK's rejection of a queued request (an error message) marks on the
// practice rows that belong to the request. All on database2, in the
// caller's transaction; database errors reach the caller.
namespace vardbro {

// The attachment rows the request carried: E_STATUS := "E".
void MarkAttachmentsRejected(const WriteBackServices& writeBack, std::string_view requestId);
// The special-dental-care application of the journal row, when exactly one
// has it: ASTATUS := "E", MOTTAGENTEXT := FK's texts.
void MarkStbApplicationRejected(const WriteBackServices& writeBack, int32_t fklopnr, std::string_view texts);
// The pre-assessment form of the journal row, when exactly one has it:
// STATUS := "E".
void MarkFormRejected(const WriteBackServices& writeBack, int32_t fklopnr);
// The basket of the journal row counts as not sent (SKICKATDATUM NULL), so
// it can be submitted again.
void MarkBasketNotSent(const WriteBackServices& writeBack, int32_t fklopnr);

}  // namespace vardbro
