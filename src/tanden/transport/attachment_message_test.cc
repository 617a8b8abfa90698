/*
 * Tests BuildAttachmentMessage and AttachmentContentTypeHeader against exact expected text.
 * Request builds a request element in the types namespace around the given Base64 content. kHead
 * and kEnd hold the literal first part with the file part's headers and the closing delimiter, so
 * any change to spacing, header order or escaping fails the comparison.
 */
#include "tanden/transport/attachment_message.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "util/base64.h"

namespace vardbro {
namespace {

const std::string kTypes = "http://fk.example/SHS/xsd/tanden";
// Bytes that must pass untouched: CR LF, NUL, a byte that is no UTF-8.
const std::string kFile("\xFF\xD8\xFF\xE0\r\n\0JFIF--uuid", 15);

// The vendor name and the filename carry entities, so the expected envelope shows them escaped
// again after pugixml has decoded them.
std::string Request(const std::string& content) {
  return "<FK.TV.SendAttachmentRequest.v2 xmlns=\"" + kTypes +
         "\" organization-number=\"5561234567\" request-id=\"8c9f1a2e-0000-4c1b-9d6e-1f2a3b4c5d6e\" "
         "vendor-name=\"Norvida &amp; Co\" user-id=\"196001011234\">"
         "<external-id>1234</external-id><clinic-id>42</clinic-id><transaction-id>7</transaction-id>"
         "<end-flag>true</end-flag><filename>röntgen &lt;1&gt;.jpg</filename>"
         "<content xmlns:xm=\"http://www.w3.org/2005/05/xmlmime\" xm:contentType=\"image/jpeg\">" +
         content + "</content></FK.TV.SendAttachmentRequest.v2>";
}

// The attributes keep their source order and the xmlns attribute is gone. The content child's own
// xmlns:xm declaration and contentType are replaced, and every child gets the tan prefix.
const std::string kHead =
    "--uuid:6a803542-bf7d-41ff-b8a6-65f80185ab60+id=1\r\n"
    "Content-Type: application/xop+xml; charset=UTF-8; type=\"text/xml\"\r\n"
    "Content-Transfer-Encoding: 8bit\r\n"
    "Content-ID: <http://tempuri.org/0>\r\n"
    "\r\n"
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"\r\n"
    "xmlns:tan=\"http://fk.example/SHS/xsd/tanden\"\r\n"
    "xmlns:xm=\"http://www.w3.org/2005/05/xmlmime\">\r\n"
    "<soapenv:Header/><soapenv:Body><tan:FK.TV.SendAttachmentRequest.v2 organization-number=\"5561234567\" "
    "request-id=\"8c9f1a2e-0000-4c1b-9d6e-1f2a3b4c5d6e\" vendor-name=\"Norvida &amp; Co\" user-id=\"196001011234\">"
    "<tan:external-id>1234</tan:external-id><tan:clinic-id>42</tan:clinic-id><tan:transaction-id>7</tan:transaction-id>"
    "<tan:end-flag>true</tan:end-flag><tan:filename>röntgen &lt;1&gt;.jpg</tan:filename>"
    "<tan:content xm:contentType=\"application/octet-stream\"><inc:Include href=\"cid:1234567890\" "
    "xmlns:inc=\"http://www.w3.org/2004/08/xop/include\"/></tan:content>"
    "</tan:FK.TV.SendAttachmentRequest.v2></soapenv:Body></soapenv:Envelope>\r\n"
    "--uuid:6a803542-bf7d-41ff-b8a6-65f80185ab60+id=1\r\n"
    "Content-Type: image/jpeg\r\n"
    "Content-Transfer-Encoding: binary\r\n"
    "Content-ID: <1234567890>\r\n"
    "\r\n";
const std::string kEnd = "--uuid:6a803542-bf7d-41ff-b8a6-65f80185ab60+id=1--";

TEST(AttachmentMessageTest, BodyIsTheEnvelopePartAndTheFilePartByteForByte) {
  const AttachmentMessage message = BuildAttachmentMessage(Request(Base64Encode(kFile)));
  // The file part holds the raw bytes, not Base64, followed by CR LF and the closing delimiter.
  EXPECT_EQ(message.body, kHead + kFile + "\r\n" + kEnd);
}

TEST(AttachmentMessageTest, LogCopyNotesTheFileInsteadOfItsBytes) {
  const AttachmentMessage message = BuildAttachmentMessage(Request(Base64Encode(kFile)));
  // An empty line and the note replace the bytes, while the head is the same as the body's.
  EXPECT_EQ(message.logCopy, kHead + "\r\nNOT LOGGING BLOBDATA\r\n" + kEnd);
}

TEST(AttachmentMessageTest, Base64BrokenIntoLinesIsTheSameFile) {
  std::string lines = Base64Encode(kFile);
  // Inserting CR LF and spaces at offset 8 of the Base64 text must not change the decoded file.
  lines.insert(8, "\r\n  ");
  EXPECT_EQ(BuildAttachmentMessage(Request(lines)).body, kHead + kFile + "\r\n" + kEnd);
}

TEST(AttachmentMessageTest, HeaderReplacesTheContentTypeAndNamesTheRootPart) {
  EXPECT_EQ(AttachmentContentTypeHeader(),
            "Content-Type: multipart/related; type=\"application/xop+xml\"; start=\"<http://tempuri.org/0>\"; "
            "start-info=\"text/xml\"; boundary=\"uuid:6a803542-bf7d-41ff-b8a6-65f80185ab60+id=1\"");
}

TEST(AttachmentMessageTest, RequestsThatCannotBeSentSoAreRefused) {
  // Four refusals, in order: content that is not Base64, a request without content, one without a
  // default namespace, and a different element name.
  EXPECT_THROW(BuildAttachmentMessage(Request("not*base64")), std::invalid_argument);
  EXPECT_THROW(BuildAttachmentMessage("<FK.TV.SendAttachmentRequest.v2 xmlns=\"" + kTypes + "\"/>"),
               std::invalid_argument);
  EXPECT_THROW(BuildAttachmentMessage("<FK.TV.SendAttachmentRequest.v2><content>AA==</content>"
                                      "</FK.TV.SendAttachmentRequest.v2>"),
               std::invalid_argument);
  EXPECT_THROW(BuildAttachmentMessage("<FK.TV.GetMessageRequest xmlns=\"" + kTypes + "\"/>"), std::invalid_argument);
}

}  // namespace
}  // namespace vardbro
