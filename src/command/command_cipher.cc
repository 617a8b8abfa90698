/*
 * Encrypts and decrypts byte strings eight bytes at a time with the keyed block tables, reading
 * each half-block least significant byte first. Encrypt always appends one final block that holds
 * the 0 to 7 leftover bytes and their count. Decrypt reads that count back from the last
 * deciphered byte and trims the result with it.
 */
#include "command/command_cipher.h"

namespace vardbro {

namespace {

constexpr size_t kBlockSize = 8;

// Each word least significant byte first: bytes 0..3 are L, 4..7 are R.
CipherBlock ReadBlock(std::string_view bytes) {
  const auto word = [&](size_t offset) {
    uint32_t value = 0;
    // i counts from 3 down to 0, so byte 3 ends up most significant: bytes 01 02 03 04 read as
    // 0x04030201.
    for (size_t i = 4; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
  };
  return {word(0), word(4)};
}

void AppendBlock(std::string& out, CipherBlock block) {
  for (const uint32_t word : {block.left, block.right}) {
    // Writes the low byte first, the inverse of ReadBlock.
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((word >> shift) & 0xFF));
  }
}

}  // namespace

CommandCipher::CommandCipher(const CommandKey& key) : tables_(ScheduleKey(key)) {}

std::string CommandCipher::Encrypt(std::string_view plain) const {
  const size_t fullBlocks = plain.size() / kBlockSize;
  std::string out;
  out.reserve((fullBlocks + 1) * kBlockSize);
  for (size_t i = 0; i < fullBlocks; ++i) {
    AppendBlock(out, EncipherBlock(tables_, ReadBlock(plain.substr(i * kBlockSize, kBlockSize))));
  }
  // Example: 11 bytes give one full block and a 3-byte rest. The last block holds those 3 bytes,
  // four zero bytes and the count 3, for 16 bytes of ciphertext. An 8-byte text gets an all-zero
  // last block with count 0.
  const std::string_view rest = plain.substr(fullBlocks * kBlockSize);
  std::string last(kBlockSize, '\0');
  rest.copy(last.data(), rest.size());
  last[kBlockSize - 1] = static_cast<char>(rest.size());
  AppendBlock(out, EncipherBlock(tables_, ReadBlock(last)));
  return out;
}

std::optional<std::string> CommandCipher::Decrypt(std::string_view cipherText) const {
  if (cipherText.empty() || cipherText.size() % kBlockSize != 0) return std::nullopt;
  std::string plain;
  plain.reserve(cipherText.size());
  for (size_t offset = 0; offset < cipherText.size(); offset += kBlockSize) {
    AppendBlock(plain, DecipherBlock(tables_, ReadBlock(cipherText.substr(offset, kBlockSize))));
  }
  // The count is the last byte of the last deciphered block. With 16 bytes and a count of 3, the
  // resize keeps 16 - 8 + 3 = 11 bytes.
  const auto count = static_cast<unsigned char>(plain.back());
  if (count >= kBlockSize) return std::nullopt;
  plain.resize(plain.size() - kBlockSize + count);
  return plain;
}

}  // namespace vardbro
