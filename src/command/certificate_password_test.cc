/*
 * Round-trips passwords through the same Base64, cipher and Windows-1252 layers that the clinics'
 * tools write, and checks that texts those layers could not have produced are refused.
 */
#include "command/certificate_password.h"

#include <gtest/gtest.h>

#include "util/base64.h"
#include "util/encoding.h"

namespace vardbro {
namespace {

class CertificatePasswordTest : public ::testing::Test {
 protected:
  std::string Passwd(const std::string& password) const {
    return Base64Encode(cipher_.Encrypt(Utf8ToCp1252(password)));
  }
  CommandCipher cipher_{DefaultCommandKey()};
};

TEST_F(CertificatePasswordTest, DecodesTheEncryptedWindows1252Text) {
  // The empty password still encrypts to one fill block. An 8-character password fills a whole
  // block plus a fill block. The ä checks the Windows-1252 conversion in both directions.
  for (const std::string password : {"", "hemligt", "Tandläkare-2024!", "exakt8ch"}) {
    EXPECT_EQ(DecodeCertificatePassword(cipher_, Passwd(password)), password) << password;
  }
}

TEST_F(CertificatePasswordTest, RefusesWhatNoEncryptionWrote) {
  EXPECT_EQ(DecodeCertificatePassword(cipher_, "hemligt"), std::nullopt);                // the plain password
  // Seven bytes are not a whole number of 8-byte blocks, so Decrypt refuses them.
  EXPECT_EQ(DecodeCertificatePassword(cipher_, Base64Encode("1234567")), std::nullopt);  // not whole blocks
  EXPECT_EQ(DecodeCertificatePassword(cipher_, ""), std::nullopt);
}

}  // namespace
}  // namespace vardbro
