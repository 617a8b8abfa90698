#pragma once

#include <cstdint>
#include <string_view>

#include "db/data_module.h"

// The attachments a clinic sends FK (FK_ATTACHMENTS) and their files
// (FK_ATTACHMENTITEMS). On Database2, in the caller's transaction; database
// errors reach the caller.
namespace vardbro {

// A file's outcome: "S" sent, or "E" with FK's error code and text.
void AttachmentItem_Mark(TDM2& dm, int32_t attlopnr, int32_t lopnr, std::string_view status,
                         std::string_view errorCode, std::string_view errorMessage);
// The request-id the attachment's files travel under.
void Attachment_SetRequestId(TDM2& dm, int32_t patientnr, int32_t lopnr, std::string_view requestId);
// SKICKAD := today.
void Attachment_MarkSent(TDM2& dm, int32_t patientnr, int32_t lopnr);
// FK's receipt of every attachment sent under the request-id: RESPONSEID :=
// the receipt's message id, BESVARAD := now, E_STATUS := "G".
void Attachments_MarkReceived(TDM2& dm, std::string_view requestId, std::string_view responseId);

}  // namespace vardbro
