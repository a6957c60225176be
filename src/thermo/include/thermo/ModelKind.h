// The kinds of duplex model there are. No operation of the suite takes or returns one.
#pragma once

#include <cstdint>

namespace dnasuite {

enum class TModel : std::uint8_t { EMPIRICAL = 0, NNSINGLET = 1, NNDOUBLET = 2, NNMISMATCH = 3 };

}  // namespace dnasuite
