// Entry of zl5cmdl: hands the arguments and the executable's directory to the run.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "ErrorReport.h"
#include "Program.h"
#include "ProgressLine.h"
#include "textutil/OutputFile.h"
#include "textutil/TextUtil.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/resource.h>
#endif

int main(int argc, char** argv) {
#if defined(__GLIBC__)
  // The search threads make and drop site lists and record lines by the million. Keeping
  // freed memory for the next ones, instead of handing it back to the system and having it
  // cleared again page by page, takes a sixth off a two-thread chromosome run and halves its
  // system time; the peak grows by a few MB.
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // Under a cap on the address space (ulimit -v, as clusters set), every further arena a
  // thread opens reserves 64 MB of it, and a few threads' arenas beside their stacks could
  // leave none for the results: the threads share the one arena instead.
  rlimit space{};
  if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) mallopt(M_ARENA_MAX, 1);
#endif
  // An interrupted run leaves neither its temporary results file nor a results file that
  // looks complete: the one from before, if any, stays as it was.
  dnasuite::RemoveTemporariesOnInterrupt();
  try {
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status =
        dnasuite::RunProgram(args, dnasuite::WorkPath(argc > 0 ? argv[0] : nullptr), std::cout,
                             dnasuite::TProgressLine::StandardErrorIsTerminal());
    std::cout.flush();
    return std::cout ? status : dnasuite::kExitFileError;
  } catch (const std::exception& error) {
    std::cout << "Error: " << error.what() << std::endl;
    dnasuite::ReportError(std::cerr, error.what());
    return dnasuite::kExitFileError;
  }
}
