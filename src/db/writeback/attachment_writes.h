#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "db/writes/write_back_services.h"

// The attachments a clinic sends FK (FK_ATTACHMENTS) and their files
// (FK_ATTACHMENTITEMS). On database2, in the caller's transaction; database
// errors reach the caller.
namespace vardbro {

// A file FK took: E_STATUS := "S" and nothing else, so what an earlier refusal
// recorded stays for the operator.
void MarkAttachmentItemSent(const WriteBackServices& writeBack, int32_t attlopnr, int32_t lopnr);
// A file FK refused, or that failed on its way: E_STATUS := "E", FELKOD := FK's
// error code (NULL when there is none) and FELMSG := the error text.
void MarkAttachmentItemFailed(const WriteBackServices& writeBack, int32_t attlopnr, int32_t lopnr,
                              std::optional<int32_t> errorCode, std::string_view errorMessage);
// The request-id the attachment's files travel under.
void SetAttachmentRequestId(const WriteBackServices& writeBack, int32_t patientnr, int32_t lopnr,
                            std::string_view requestId);
// SKICKAD := today.
void MarkAttachmentSent(const WriteBackServices& writeBack, int32_t patientnr, int32_t lopnr);
// FK's receipt of every attachment sent under the request-id: RESPONSEID :=
// the receipt's message id, BESVARAD := now, E_STATUS := "G".
void MarkAttachmentsReceived(const WriteBackServices& writeBack, std::string_view requestId,
                             std::string_view responseId);

}  // namespace vardbro
