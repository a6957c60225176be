/*
 * Checks mismatch and initiation energy files on disk and turns what the text checks find into
 * messages that name the file. CheckFile reads the whole file, hands the text to one of the two
 * checkers, and passes its fault and each warning through EnergyFileMessage. If the file cannot be
 * read, that becomes the fault. EnergyFileFault only inspects the path with stat and does not read
 * it.
 */
#include "thermo/EnergyFileCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

TEnergyFileCheck CheckFile(const std::string& path, const std::function<TEnergyTextCheck(std::string_view)>& check) {
  TEnergyFileCheck result;
  std::string reason;
  const std::optional<std::string> text = ReadTextFile(path, &reason);
  if (!text) {
    // Nothing was read, so there are no warnings and the checker is never run.
    result.Fault = "Cannot open file " + path + ": " + reason;
    return result;
  }
  const TEnergyTextCheck found = check(*text);
  if (found.Fault) result.Fault = EnergyFileMessage(path, *found.Fault);
  for (const TEnergyFileNote& warning : found.Warnings) result.Warnings.push_back(EnergyFileMessage(path, warning));
  return result;
}

}  // namespace

std::string EnergyFileMessage(const std::string& path, const TEnergyFileNote& note) {
  if (note.Line == 0) return "Energy file " + path + ": " + note.What;
  return "Energy file " + path + ", line " + std::to_string(note.Line) + ": " + note.What;
}

TEnergyTextCheck CheckMismatchText(std::string_view text) { return ReadMismatchText(text).Check; }

TEnergyTextCheck CheckInitText(std::string_view text) { return ReadInitText(text).Check; }

TEnergyFileCheck CheckMismatchFile(const std::string& path) { return CheckFile(path, CheckMismatchText); }

TEnergyFileCheck CheckInitFile(const std::string& path) { return CheckFile(path, CheckInitText); }

std::optional<std::string> EnergyFileFault(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  // stat succeeds on a directory, so the EISDIR text is produced here rather than taken from
  // errno.
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return "not a regular file";
  return std::nullopt;
}

}  // namespace dnasuite
