// taxswap: renames the taxa of a tree file (or any text file) from a file of name associations.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "Dialogue.h"
#include "textutil/OutputFile.h"

int main(int argc, char** argv) {
  // An interrupted run leaves no temporary copy of the output behind.
  dnasuite::RemoveTemporariesOnInterrupt();
  // The dialogue flushes its questions itself; unsynchronised streams read and write in blocks.
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  dnasuite::TTaxSwapOptions options;
  if (const std::optional<int> status = dnasuite::RunOptions(args, std::cout, std::cerr, options))
    return *status;
  return dnasuite::RunDialogue(std::cin, std::cout, std::cerr, options);
}
