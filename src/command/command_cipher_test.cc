#include "command/command_cipher.h"

#include <gtest/gtest.h>

namespace vardbro {
namespace {

std::string AllByteValues(size_t length) {
  std::string bytes;
  for (size_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>((i * 37 + 200) & 0xFF));
  return bytes;
}

TEST(CommandCipherTest, CiphertextHasOneFillBlockBeyondTheWholeBlocks) {
  const CommandCipher cipher(DefaultCommandKey());
  for (size_t length = 0; length <= 25; ++length) {
    const std::string plain = AllByteValues(length);
    const std::string encrypted = cipher.Encrypt(plain);
    EXPECT_EQ(encrypted.size(), (length / 8 + 1) * 8) << length;
    EXPECT_EQ(cipher.Decrypt(encrypted), plain) << length;
  }
}

TEST(CommandCipherTest, FinalBlockCarriesZeroFillAndTheCountInItsEighthByte) {
  // The block function XORs with a constant, so the bytes of the empty text's
  // fill block enciphered are that constant; another final block differs from
  // it exactly in its data bytes and its count.
  const CommandCipher cipher(DefaultCommandKey());
  const std::string emptyFill = cipher.Encrypt("");
  const std::string threeBytes = cipher.Encrypt("abc");
  std::string difference;
  for (size_t i = 0; i < 8; ++i) difference.push_back(static_cast<char>(emptyFill[i] ^ threeBytes[i]));
  EXPECT_EQ(difference, std::string("abc\0\0\0\0\3", 8));
}

TEST(CommandCipherTest, TextsThatNoEncryptionProducesAreRefused) {
  const CommandCipher cipher(DefaultCommandKey());
  const std::string valid = cipher.Encrypt("Get_Version");
  std::string countEight = cipher.Encrypt("");
  countEight[7] = static_cast<char>(countEight[7] ^ 0x08);  // flips the count from 0 to 8
  std::string countMax = cipher.Encrypt("");
  countMax[7] = static_cast<char>(countMax[7] ^ 0xFF);

  EXPECT_EQ(cipher.Decrypt(""), std::nullopt);
  EXPECT_EQ(cipher.Decrypt(valid.substr(0, 15)), std::nullopt);
  EXPECT_EQ(cipher.Decrypt(valid + "x"), std::nullopt);
  EXPECT_EQ(cipher.Decrypt(countEight), std::nullopt);
  EXPECT_EQ(cipher.Decrypt(countMax), std::nullopt);
}

TEST(CommandCipherTest, OnlyTheFirstEightKeyBytesMatter) {
  // Key bytes 8 to 15 reach an even number of P entries of each parity, so
  // they cancel out of every enciphering; a key differing only there is the
  // same key.
  const CommandCipher cipher(DefaultCommandKey());
  const std::string plain = "Check_Patient,orgnr=5566778899";
  for (const size_t byte : {0, 3, 4, 7}) {
    CommandKey otherKey = DefaultCommandKey();
    otherKey[byte] ^= 0x01;
    const CommandCipher other(otherKey);
    EXPECT_NE(cipher.Encrypt(plain), other.Encrypt(plain)) << byte;
    EXPECT_NE(other.Decrypt(cipher.Encrypt(plain)), plain) << byte;
  }
  CommandKey secondHalfChanged = DefaultCommandKey();
  for (size_t byte = 8; byte < 16; ++byte) secondHalfChanged[byte] ^= 0xA5;
  EXPECT_EQ(CommandCipher(secondHalfChanged).Encrypt(plain), cipher.Encrypt(plain));
}

}  // namespace
}  // namespace vardbro
