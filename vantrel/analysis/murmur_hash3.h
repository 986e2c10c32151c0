// MurmurHash3, 32-bit x86 variant (MurmurHash3_x86_32): the hash Cryptomatte
// files name their objects' ids by.
//
// Algorithm: the input is read as little-endian 32-bit blocks; each block is
// multiplied by 0xcc9e2d51, rotated left by 15, multiplied by 0x1b873593 and
// mixed into the state (xor, rotate left by 13, times 5 plus 0xe6546b64); the
// 1 to 3 trailing bytes form one last partial block mixed in the same way
// without the state step; the length is xored in and the finaliser (xor
// shift 16, times 0x85ebca6b, xor shift 13, times 0xc2b2ae35, xor shift 16)
// spreads every bit. The result does not depend on the machine's byte order.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel::cli {

std::uint32_t MurmurHash3_32(std::string_view data, std::uint32_t seed = 0);

}  // namespace vantrel::cli
