/*
 * Gathers product text in a buffer of 1 MiB (1 << 20 bytes) and passes it through Put either to
 * the given stream or to a TOutputFile created at the first non-empty write. Finish flushes, then
 * commits the file or checks the stream.
 */
#include "ProductsOut.h"

#include <cstring>

namespace dnasuite {

namespace {

// Text gathered before a write: few system calls, little held.
constexpr std::size_t kGathered = std::size_t{1} << 20;

TProductsOutError FileError(const std::string& path, const TOutputFileError& error) {
  std::string message = "cannot write " + path + ": " + std::strerror(error.Error());
  if (!error.KeptCopy().empty()) message += "; the whole output is in " + error.KeptCopy();
  return TProductsOutError(message);
}

}  // namespace

void TProductsOut::Write(std::string_view text) {
  // Example: with 900 KiB gathered, a 200 KiB text flushes first; a 2 MiB text also goes out
  // directly, after the flush, so order is kept.
  if (FGathered.size() + text.size() > kGathered) {
    Flush();
    // A long text goes out as it is rather than through the gathered room.
    if (text.size() > kGathered) {
      Put(text);
      return;
    }
  }
  FGathered += text;
}

void TProductsOut::Flush() {
  Put(FGathered);
  FGathered.clear();
}

void TProductsOut::Put(std::string_view text) {
  if (text.empty()) return;
  if (FPath.empty()) {
    FOut.write(text.data(), static_cast<std::streamsize>(text.size()));
    return;
  }
  try {
    if (!FFile) FFile = std::make_unique<TOutputFile>(FPath, "zlpcr");
    FFile->Write(text);
  } catch (const TOutputFileError& error) {
    throw FileError(FPath, error);
  }
}

void TProductsOut::Finish() {
  Flush();
  if (FPath.empty()) {
    FOut.flush();
    if (!FOut) throw TProductsOutError("cannot write the products to standard output");
    return;
  }
  try {
    // Created here too, so a run with no products still leaves an output file.
    if (!FFile) FFile = std::make_unique<TOutputFile>(FPath, "zlpcr");
    FFile->Commit();
  } catch (const TOutputFileError& error) {
    throw FileError(FPath, error);
  }
}

}  // namespace dnasuite
