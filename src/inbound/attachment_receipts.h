#pragma once

#include "inbound/answer_scope.h"
#include "tanden/model/queued_answer_types.h"

namespace vardbro {

// ProcessSendAttachmentResponseV2: FK has every file of the attachments
// sent under the part's request-id. They get E_STATUS "G", FK's message id
// (the request-id of the whole GetMessage answer) as RESPONSEID and the
// time; the journal row "OK:" and 2015 — in the transaction that settles the
// kept answer.
void ProcessSendAttachmentResponseV2(AnswerScope& scope, const tanden::GetMessageResponseType& message,
                                     const tanden::SendAttachmentResponse2Type* answer);

}  // namespace vardbro
