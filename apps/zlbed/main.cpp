// zlbed: the reported sites of a zl5cmdl results file as BED lines on standard output.
#include <iostream>
#include <string>
#include <vector>

#include "Zlbed.h"

int main(int argc, char** argv) {
  // Only the C++ streams are used: unsynchronised, they write in large blocks.
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return dnasuite::RunZlbed(args, std::cout, std::cerr);
}
