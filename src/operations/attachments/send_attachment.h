#pragma once

#include <string>
#include <string_view>

#include "command/command_handlers.h"
#include "operations/exchange/agency_services.h"
#include "util/clock.h"

namespace vardbro {

// "SendAttachment" (Send_Attachment_Request): dbconnection, patientnr, lopnr.
// Sends the attachment's files that are not sent yet, one
// SendAttachmentRequest.v2 each (the transport sends the file as the
// request's second part), all under the attachment's one request-id, the
// last file of the attachment with the end flag. Each file is marked "S" as
// soon as FK has it, so a repeated command — or one after a crash — sends
// only what FK does not have. FK refusing a file marks it "E" with FK's code
// (666 when it is no number) and text, stops the sending and is the reply.
// Two commands for the same attachment take turns: the second waits until
// the first is done (the attachment is claimed in the database), and then
// finds nothing left to send. The database and certificate are those of the
// command's `orgnr`, or else of the first organisation slot.
Reply SendAttachmentCommand(const AgencyServices& services, CommandRequest& request);

// clinic id + "_" + the name up to its first "." + "_" + yyyymmdd of `day` +
// the rest of the name from its first ".".
std::string AttachmentFileName(std::string_view clinicId, std::string_view fileName, const LocalDateTime& day);

}  // namespace vardbro
