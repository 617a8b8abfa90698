#include "command/encrypted_command.h"

#include <gtest/gtest.h>

#include "util/base64.h"
#include "util/encoding.h"

namespace vardbro {
namespace {

class EncryptedCommandTest : public ::testing::Test {
 protected:
  std::string PlainBytesInside(std::string_view encryptedForm) const {
    EXPECT_TRUE(encryptedForm.starts_with(kEncryptedFormMarker)) << encryptedForm;
    return cipher_.Decrypt(Base64Decode(encryptedForm.substr(kEncryptedFormMarker.size())).value()).value();
  }

  CommandCipher cipher_{DefaultCommandKey()};
};

TEST_F(EncryptedCommandTest, ReplyOfAnEncryptedRequestIsEncryptedWithoutItsLeadingSlash) {
  const struct {
    std::string_view reply;
    size_t base64Length;
    std::string_view plainInside;
  } cases[] = {
      {"OK:1234", 12, "OK:1234"},    // 7 bytes: one block
      {"OK:12345", 24, "OK:12345"},  // 8 bytes: a data block and a fill block
      {"", 12, ""},                  // no reply at all: the encrypted empty text
      {"/OK:", 12, "OK:"},
      {"OK:\xC3\xA5 \xE2\x82\xAC\xC5\x82", 12, "OK:\xE5 \x80?"},  // å and € in Windows-1252, ł is not in it
  };
  for (const auto& c : cases) {
    const std::string encoded = EncodeReply(cipher_, c.reply, true);
    EXPECT_EQ(encoded.size(), kEncryptedFormMarker.size() + c.base64Length) << c.reply;
    EXPECT_EQ(PlainBytesInside(encoded), c.plainInside);
  }
  EXPECT_EQ(EncodeReply(cipher_, "OK:\xC3\xA5", false), "OK:\xC3\xA5");
  EXPECT_EQ(EncodeReply(cipher_, "", false), "");
}

TEST_F(EncryptedCommandTest, EncryptedDocumentDecodesToSlashAndThePlainText) {
  const std::string document =
      "/Check_Patient,orgnr=5566778899,connectionstring=Provider=SQLOLEDB;Data Source=srv/inst;"
      "Initial Catalog=Tandv\xC3\xA5rd";
  const std::string encrypted = EncryptedForm(cipher_, document);
  EXPECT_EQ(PlainBytesInside(encrypted), Utf8ToCp1252(document.substr(1)));

  const DecodedDocument decoded = DecodeDocument(cipher_, encrypted);
  EXPECT_TRUE(decoded.encrypted);
  EXPECT_EQ(decoded.document, document);
  EXPECT_EQ(DecodeData(cipher_, encrypted), document);

  // The marker is removed where it first stands, even inside the Base64 text.
  const std::string base64 = encrypted.substr(kEncryptedFormMarker.size());
  const std::string markerInside = base64.substr(0, 4) + std::string(kEncryptedFormMarker) + base64.substr(4);
  EXPECT_EQ(DecodeDocument(cipher_, markerInside).document, document);
}

TEST_F(EncryptedCommandTest, DocumentThatIsNoValidEncryptedFormStaysPlain) {
  std::string forgedCount = cipher_.Encrypt("");
  forgedCount[7] = static_cast<char>(forgedCount[7] ^ 0x08);
  const std::string refused[] = {
      "/Get_Version",
      "/@LB3@",                                                          // no block at all
      "/@LB3@Zm9v",                                                      // 3 bytes: not a whole block
      "/@LB3@" + Base64Encode(cipher_.Encrypt("Get_Version")) + "\r\n",  // line break
      "/@LB3@Get_Version",                                               // not Base64
      "/@LB3@" + Base64Encode(forgedCount),                              // final count 8
      "/@LB3@" + EncryptedForm(cipher_, "/Get_Version"),                 // the second marker stays in the rest
  };
  for (const std::string& document : refused) {
    const DecodedDocument decoded = DecodeDocument(cipher_, document);
    EXPECT_FALSE(decoded.encrypted) << document;
    EXPECT_EQ(decoded.document, document);
    EXPECT_EQ(DecodeData(cipher_, document), document);
  }
}

}  // namespace
}  // namespace vardbro
