#pragma once

#include <string>
#include <string_view>

// The multipart/related (MTOM) form in which FK takes an attachment request:
// the SOAP envelope as the first part, the file's bytes as the second.
namespace vardbro {

inline constexpr std::string_view kAttachmentRequestElement = "FK.TV.SendAttachmentRequest.v2";
inline constexpr std::string_view kAttachmentBoundary = "uuid:6a803542-bf7d-41ff-b8a6-65f80185ab60+id=1";
// The Content-ID of the envelope part, in URI form.
inline constexpr std::string_view kAttachmentRootId = "http://tempuri.org/0";

struct AttachmentMessage {
  std::string body;
  // The body for the exchange log: the file's bytes replaced by a note.
  std::string logCopy;
};

// The message of an attachment request element (the file as Base64 text in
// its "content" child). Throws std::invalid_argument when the element is no
// such request or its content is no Base64.
AttachmentMessage BuildAttachmentMessage(std::string_view requestElementXml);

// The header line that replaces the request's Content-Type.
std::string AttachmentContentTypeHeader();

}  // namespace vardbro
