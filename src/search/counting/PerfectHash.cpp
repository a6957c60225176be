/*
 * Gives a word's number from bases::WordNumber, narrowed to a signed 32-bit int.
 */
#include "search/counting/PerfectHash.h"

#include "bases/Bases.h"

namespace dnasuite {

std::int32_t PerfectHash(std::string_view seq) { return static_cast<std::int32_t>(bases::WordNumber(seq)); }

}  // namespace dnasuite
