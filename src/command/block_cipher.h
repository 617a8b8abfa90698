#pragma once

#include <array>
#include <cstdint>

#include "command/command_key.h"

// The 64-bit block cipher under the encrypted command form: Blowfish's tables
// and key schedule, but a block function of its own that the client
// applications share (words read least significant byte first, every round
// function applied to the words as they entered the block, no final swap).
// Published Blowfish test vectors therefore do not apply.
namespace vardbro {

struct CipherTables {
  std::array<uint32_t, 18> p;
  std::array<std::array<uint32_t, 256>, 4> s;
};

// The unkeyed tables: the fractional hexadecimal digits of pi, P first, then
// S0 to S3. Computed once, on first use.
const CipherTables& InitialCipherTables();

// The standard key schedule: the key bytes, packed four at a time first byte
// most significant and cycled, are XORed into P; then the all-zero block is
// enciphered again and again (with this cipher's block function) and each
// result replaces the next two entries of P and then of S0 to S3.
CipherTables ScheduleKey(const CommandKey& key);

struct CipherBlock {
  uint32_t left;
  uint32_t right;
  friend bool operator==(const CipherBlock&, const CipherBlock&) = default;
};

CipherBlock EncipherBlock(const CipherTables& tables, CipherBlock block);
CipherBlock DecipherBlock(const CipherTables& tables, CipherBlock block);

}  // namespace vardbro
