// zlpcr: the products primer pairs can make on target sequences.
#include <iostream>
#include <string>
#include <vector>

#include "Zlpcr.h"
#include "textutil/OutputFile.h"
#include "textutil/TextUtil.h"

int main(int argc, char** argv) {
  // An interrupted run leaves no temporary output file behind.
  dnasuite::RemoveTemporariesOnInterrupt();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return dnasuite::RunZlpcr(args, dnasuite::WorkPath(argc > 0 ? argv[0] : nullptr), std::cout, std::cerr);
}
