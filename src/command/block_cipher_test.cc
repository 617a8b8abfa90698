#include "command/block_cipher.h"

#include <gtest/gtest.h>

#include "command/pi_fraction_words.h"

namespace vardbro {
namespace {

TEST(BlockCipherTest, InitialTablesAreTheFractionOfPiInHexadecimal) {
  EXPECT_EQ(PiFractionWords(3), (std::vector<uint32_t>{0x243F6A88, 0x85A308D3, 0x13198A2E}));

  const CipherTables& tables = InitialCipherTables();
  EXPECT_EQ(tables.p[0], 0x243F6A88u);
  EXPECT_EQ(tables.p[1], 0x85A308D3u);
  EXPECT_EQ(tables.p[17], 0x8979FB1Bu);
  EXPECT_EQ(tables.s[0][0], 0xD1310BA6u);
  EXPECT_EQ(tables.s[0][255], 0x6E85076Au);
  EXPECT_EQ(tables.s[1][0], 0x4B7A70E9u);
  EXPECT_EQ(tables.s[3][255], 0x3AC372E6u);  // the 1042nd word: the last digits computed
}

const CommandKey kKeys[] = {
    CommandKey{},
    CommandKey{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10},
};

uint32_t KeyWord(const CommandKey& key, size_t index) {
  // 18 words from 16 bytes: the key cycles every four words, first byte most significant.
  const size_t first = (index % 4) * 4;
  return uint32_t{key[first]} << 24 | uint32_t{key[first + 1]} << 16 | uint32_t{key[first + 2]} << 8 | key[first + 3];
}

TEST(BlockCipherTest, EveryRoundFunctionCancelsSoABlockIsXoredWithTheAlternatePEntries) {
  const CipherBlock blocks[] = {{0, 0}, {0x01234567, 0x89ABCDEF}, {0xFFFFFFFF, 0x00000001}, {0xDEADBEEF, 0}};
  for (const CommandKey& key : kKeys) {
    const CipherTables tables = ScheduleKey(key);
    uint32_t evenEntries = 0;
    uint32_t oddEntries = 0;
    for (size_t i = 0; i < tables.p.size(); i += 2) {
      evenEntries ^= tables.p[i];
      oddEntries ^= tables.p[i + 1];
    }
    for (const CipherBlock& block : blocks) {
      const CipherBlock expected{block.left ^ evenEntries, block.right ^ oddEntries};
      EXPECT_EQ(EncipherBlock(tables, block), expected);
      EXPECT_EQ(DecipherBlock(tables, expected), block);
    }
  }
}

TEST(BlockCipherTest, KeyScheduleXorsTheBigEndianKeyWordsIntoPBeforeEncipheringTheZeroBlock) {
  // The first enciphering of the zero block sees P as the initial entries
  // XORed with the key words, and (by the identity above) yields the XOR of
  // their even and their odd entries, which become the new P0 and P1.
  for (const CommandKey& key : kKeys) {
    const CipherTables& initial = InitialCipherTables();
    uint32_t evenEntries = 0;
    uint32_t oddEntries = 0;
    for (size_t i = 0; i < initial.p.size(); i += 2) {
      evenEntries ^= initial.p[i] ^ KeyWord(key, i);
      oddEntries ^= initial.p[i + 1] ^ KeyWord(key, i + 1);
    }
    const CipherTables tables = ScheduleKey(key);
    EXPECT_EQ(tables.p[0], evenEntries);
    EXPECT_EQ(tables.p[1], oddEntries);
    EXPECT_NE(tables.s[3][255], initial.s[3][255]);  // the schedule runs through the S-boxes too
  }
  EXPECT_NE(ScheduleKey(kKeys[0]).p, ScheduleKey(kKeys[1]).p);
}

}  // namespace
}  // namespace vardbro
