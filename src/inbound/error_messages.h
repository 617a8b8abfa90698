#pragma once

#include "inbound/answer_scope.h"
#include "tanden/model/queued_answer_types.h"

namespace vardbro {

// ProcessErrorMessage: FK rejects a queued request after its receipt. The
// request's journal row gets FK's error texts (FKMESSAGE) and the texts with
// every error's code, text and details (MESSAGESTATUS); the rows of the
// request are marked: a basket not approved ("F") and, when the first
// error's code is "002", not sent either, so it can be submitted again; its
// attachments, pre-assessment form and special-dental-care application "E".
// All of it in the transaction that settles the kept answer. A rejection of
// a request the journal does not know is logged "Missing requestID in FK: "
// with its errors. No done code is written outside quick runs.
void ProcessErrorMessage(AnswerScope& scope, const tanden::ErrorMessageType* answer);

}  // namespace vardbro
