// State of the read cursor shared by the word table and the site lists.
#pragma once

#include <cstdint>

namespace dnasuite {

// ONFIRST: First found something to read; READING: the item just read has a successor;
// EOL: nothing more to read. Loops read with First, then GetX/Next while not EOL.
enum class TStatus : std::uint8_t { ONFIRST = 0, EOL = 1, READING = 2 };

}  // namespace dnasuite
