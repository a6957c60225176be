// Where zlpcr's products go: standard output, or the file of --output.
#pragma once

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "textutil/OutputFile.h"

namespace dnasuite {

// Writing the products failed: the message, without the program name.
class TProductsOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The products' text as it is made, gathered into large writes. A file named by --output is
// opened at the first text and takes its place whole at Finish (see TOutputFile): a run that
// ends early leaves it as it was. Errors throw TProductsOutError.
class TProductsOut {
 public:
  // path empty: standard output, out.
  TProductsOut(std::string path, std::ostream& out) : FPath(std::move(path)), FOut(out) {}

  void Write(std::string_view text);
  // Writes what is gathered and completes the output (the file then exists even with
  // nothing in it).
  void Finish();

 private:
  void Flush();
  void Put(std::string_view text);

  std::string FPath;
  std::ostream& FOut;
  std::unique_ptr<TOutputFile> FFile;
  std::string FGathered;
};

}  // namespace dnasuite
