// The exact hash that turns a target or probe word into its word-table chain.
#pragma once

#include <cstdint>
#include <string_view>

namespace dnasuite {

// The word read as a base-4 number, A=0 C=1 G=2 T=3, first character most significant, in
// 32-bit arithmetic that wraps. Any other character repeats the digit of the character to
// its right (0 for the last character), so ACNT hashes as ACTT. Words of w bases map
// one-to-one onto 0..4^w-1.
std::int32_t PerfectHash(std::string_view seq);

}  // namespace dnasuite
