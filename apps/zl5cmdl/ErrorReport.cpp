/*
 * Builds the error lines written to standard error and the text of a TStageError, which also keeps
 * its three parts apart for callers.
 */
#include "ErrorReport.h"

namespace dnasuite {

std::string ErrorLine(std::string_view message, std::string_view path, std::string_view reason) {
  std::string line = "zl5cmdl: ";
  line += message;
  if (!path.empty()) {
    // Quoted, so a blank at the end of a listed path shows.
    line += " '";
    line += path;
    line += '\'';
  }
  if (!reason.empty()) {
    line += ": ";
    line += reason;
  }
  return line;
}

void ReportError(std::ostream& errors, std::string_view message, std::string_view path, std::string_view reason) {
  errors << ErrorLine(message, path, reason) << '\n';
  errors.flush();
}

// With path "p.fa" this reads "Stopped while reading the probe file p.fa: not enough memory"; an
// empty path drops its blank too.
TStageError::TStageError(std::string doing, std::string path, std::string reason)
    : std::runtime_error("Stopped while " + doing + (path.empty() ? "" : " " + path) + ": " + reason),
      FDoing(std::move(doing)),
      FPath(std::move(path)),
      FReason(std::move(reason)) {}

}  // namespace dnasuite
