// taxswap: renames the taxa of a tree file (or any text file) from a file of name associations.
#include <iostream>

#include "Dialogue.h"

int main() {
  // The dialogue flushes its questions itself; unsynchronised streams read and write in blocks.
  std::ios::sync_with_stdio(false);
  return dnasuite::RunDialogue(std::cin, std::cout, std::cerr);
}
