/*
 * Fills the cipher's tables from the fractional digits of pi, derives keyed tables from a 16-byte
 * key, and enciphers or deciphers one 64-bit block. ScheduleKey starts from the shared initial
 * tables and calls EncipherBlock on tables it is still changing, so each new pair of entries
 * depends on the pairs written before it. DecipherBlock applies the P entries in the reverse order
 * of EncipherBlock.
 */
#include "command/block_cipher.h"

#include <vector>

#include "command/pi_fraction_words.h"

namespace vardbro {

namespace {

// 18 P entries and four S-boxes of 256 entries each: 1042 words of pi in all.
constexpr size_t kPEntries = 18;
constexpr size_t kSEntries = 4 * 256;

CipherTables ComputeInitialTables() {
  const std::vector<uint32_t> pi = PiFractionWords(kPEntries + kSEntries);
  CipherTables tables{};
  size_t next = 0;
  // P takes words 0 to 17, then S0 to S3 take 256 words each in turn.
  for (uint32_t& entry : tables.p) entry = pi[next++];
  for (auto& box : tables.s) {
    for (uint32_t& entry : box) entry = pi[next++];
  }
  return tables;
}

// Splits x into its four bytes, high byte first, and combines one S-box entry per byte with 32-bit
// wraparound addition and XOR.
uint32_t F(const CipherTables& t, uint32_t x) {
  const uint32_t a = x >> 24;
  const uint32_t b = (x >> 16) & 0xFF;
  const uint32_t c = (x >> 8) & 0xFF;
  const uint32_t d = x & 0xFF;
  return ((t.s[0][a] + t.s[1][b]) ^ t.s[2][c]) + t.s[3][d];
}

}  // namespace

const CipherTables& InitialCipherTables() {
  // A function-local static, so the 1042 words are computed once on the first call, even when
  // several threads make that call.
  static const CipherTables kTables = ComputeInitialTables();
  return kTables;
}

CipherTables ScheduleKey(const CommandKey& key) {
  CipherTables tables = InitialCipherTables();
  size_t keyIndex = 0;
  for (uint32_t& entry : tables.p) {
    uint32_t word = 0;
    // Packs four key bytes per word, first byte most significant. The index wraps at the key's 16
    // bytes, so the 18 words consume 72 bytes and the key repeats every four words.
    for (int i = 0; i < 4; ++i) {
      word = (word << 8) | key[keyIndex];
      keyIndex = (keyIndex + 1) % key.size();
    }
    entry ^= word;
  }
  CipherBlock block{0, 0};
  // The block carries over from one call to the next, and each call enciphers with the entries
  // already replaced: 9 encipherings for P and 128 per S-box, 521 in all.
  const auto replacePairs = [&](auto& entries) {
    for (size_t i = 0; i < entries.size(); i += 2) {
      block = EncipherBlock(tables, block);
      entries[i] = block.left;
      entries[i + 1] = block.right;
    }
  };
  replacePairs(tables.p);
  for (auto& box : tables.s) replacePairs(box);
  return tables;
}

CipherBlock EncipherBlock(const CipherTables& t, CipherBlock block) {
  const uint32_t left0 = block.left;
  const uint32_t right0 = block.right;
  uint32_t left = left0 ^ t.p[0];
  uint32_t right = right0;
  // i runs 1, 3, ..., 15: eight passes over P1 to P16. F always receives the input words left0 and
  // right0, so each side gets the same F value XORed in eight times, and those values cancel.
  for (size_t i = 1; i <= 15; i += 2) {
    right ^= t.p[i] ^ F(t, left0);
    left ^= t.p[i + 1] ^ F(t, right0);
  }
  right ^= t.p[17];
  return {left, right};
}

CipherBlock DecipherBlock(const CipherTables& t, CipherBlock block) {
  const uint32_t left0 = block.left;
  const uint32_t right0 = block.right;
  uint32_t left = left0;
  uint32_t right = right0 ^ t.p[17];
  // i runs 16, 14, ..., 2 and stops before 0, undoing P16 down to P1 in reverse order.
  for (size_t i = 16; i >= 2; i -= 2) {
    left ^= t.p[i] ^ F(t, right0);
    right ^= t.p[i - 1] ^ F(t, left0);
  }
  left ^= t.p[0];
  return {left, right};
}

}  // namespace vardbro
