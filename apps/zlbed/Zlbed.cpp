#include "Zlbed.h"

#include "LineReader.h"
#include "ResultsToBed.h"
#include "textutil/TextInput.h"

namespace dnasuite {

namespace {
constexpr int kExitDone = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& message, std::ostream& err) {
  err << "zlbed: " << message << '\n' << ZlbedUsage();
  return kExitUsage;
}
}  // namespace

const char* ZlbedUsage() {
  return "Usage: zlbed [RESULTS_FILE | -]\n"
         "Writes the sites of a zl5cmdl results file (reduced or original format, plain or\n"
         "gzip-compressed) to standard output as BED6: target, start, end, probe number:probe,\n"
         "free energy, strand. Without a file, or with \"-\", reads standard input.\n";
}

int RunZlbed(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() > 1) return UsageError("too many arguments: give one results file", err);
  const std::string path = args.empty() ? "-" : args[0];
  if (path == "-h" || path == "--help") {
    out << ZlbedUsage();
    out.flush();
    return out ? kExitDone : kExitFile;
  }
  if (path.size() > 1 && path[0] == '-') return UsageError("unknown option " + path, err);

  const bool standardInput = path == "-";
  const std::string name = standardInput ? "standard input" : path;
  TInputFile file;
  if (!(standardInput ? file.OpenStandardInput() : file.Open(path))) {
    err << "zlbed: cannot open " << name << ": " << file.Error() << '\n';
    return kExitFile;
  }
  TLineReader reader(file);
  TResultsToBed bed(out);
  try {
    std::string_view line;
    while (reader.Next(line)) bed.AddLine(line);
    if (reader.Failed()) {
      err << "zlbed: cannot read " << name << ": " << reader.FileError() << " (" << reader.LineNumber()
          << " lines read)\n";
      return kExitFile;
    }
    bed.Finish();
  } catch (const TResultsError& error) {
    out.flush();
    err << "zlbed: " << name << ", line " << error.LineNumber() << ": " << error.what() << '\n';
    return kExitFile;
  }
  out.flush();
  if (!out) {
    err << "zlbed: cannot write the BED lines to the output\n";
    return kExitFile;
  }
  return kExitDone;
}

}  // namespace dnasuite
