#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vardbro {

// The first `count` 32-bit words of the fractional part of pi written in
// hexadecimal (0x243F6A88, 0x85A308D3, ...), most significant digits first.
// Computed, not tabulated, so the cipher's initial tables carry their own proof.
std::vector<uint32_t> PiFractionWords(size_t count);

}  // namespace vardbro
