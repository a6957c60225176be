// Entry of zl5cmdl: hands the arguments and the executable's directory to the run.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Program.h"
#include "ProgressLine.h"
#include "textutil/TextUtil.h"

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status =
        dnasuite::RunProgram(args, dnasuite::WorkPath(argc > 0 ? argv[0] : nullptr), std::cout,
                             dnasuite::TProgressLine::StandardErrorIsTerminal());
    std::cout.flush();
    return std::cout ? status : dnasuite::kExitFileError;
  } catch (const std::exception& error) {
    std::cout << "Error: " << error.what() << std::endl;
    return dnasuite::kExitFileError;
  }
}
