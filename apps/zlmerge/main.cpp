// zlmerge: the shard results files of a split zl5cmdl run merged into one results file.
#include <iostream>
#include <string>
#include <vector>

#include "Zlmerge.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dnasuite::RunZlmerge(args, std::cout, std::cerr);
}
