// zlmerge: the shard results files of a split zl5cmdl run merged into one results file.
#include <iostream>
#include <string>
#include <vector>

#include "Zlmerge.h"
#include "textutil/OutputFile.h"

int main(int argc, char** argv) {
  // An interrupted merge leaves no temporary merged file behind.
  dnasuite::RemoveTemporariesOnInterrupt();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dnasuite::RunZlmerge(args, std::cout, std::cerr);
}
