/*
 * Turns a results file into BED6 lines. RunZlbed reads the options, opens the named file or
 * standard input, hands each line from a TLineReader to a TResultsToBed that writes to out, and
 * maps each failure to an exit status. Usage errors return 2 and print the usage text; unreadable
 * input, bad lines or a failed write return 1.
 */
#include "Zlbed.h"

#include <optional>

#include "LineReader.h"
#include "ResultsToBed.h"
#include "textutil/Suite.h"
#include "textutil/TextInput.h"

namespace dnasuite {

namespace {
// Exit statuses: 0 done, 1 a file, a line or the output failed, 2 the call itself was wrong.
constexpr int kExitDone = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;

int UsageError(const std::string& message, std::ostream& err) {
  err << "zlbed: " << message << '\n' << ZlbedUsage();
  return kExitUsage;
}
}  // namespace

const char* ZlbedUsage() {
  return "Usage: zlbed [--score energy|scaled] [RESULTS_FILE | -]\n"
         "       zlbed --help | -h | --version\n"
         "Writes the sites of a zl5cmdl results file (reduced, original or table format, plain\n"
         "or gzip-compressed) to standard output as BED6: target, start, end, name (the probe's\n"
         "name from a table with probe names, else probe number:probe), score, strand. Without a\n"
         "file, or with \"-\", reads standard input. zlpcr's product table gives a line per\n"
         "product: target, start, end, pair, the weaker primer's free energy, strand.\n"
         "--score energy : the score is the free energy in kcal/mol, as in the results (default)\n"
         "--score scaled : a whole number from 0 to 1000: 20 per kcal/mol below zero, rounded,\n"
         "                 0 for a free energy of 0 or more, 1000 from -50 kcal/mol down\n";
}

int RunZlbed(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  TBedScore score = TBedScore::Energy;
  std::optional<std::string> fileArg;
  // Help and version are looked for first, in a pass of their own, so --help answers even beside
  // an unknown option or a missing --score value.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-h" || arg == "--help" || arg == "--version") {
      out << (arg == "--version" ? VersionLine("zlbed") + '\n' : std::string(ZlbedUsage()));
      out.flush();
      // Returns 1 when the help or version text could not be written.
      return out ? kExitDone : kExitFile;
    }
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes both --score VALUE and --score=VALUE; when --score is given more than once, the last
    // one wins.
    if (arg == "--score" || arg.starts_with("--score=")) {
      std::string value;
      if (arg == "--score") {
        if (i + 1 >= args.size()) return UsageError("--score needs a value: energy or scaled", err);
        value = args[++i];
      } else {
        // Drops the 8 characters of "--score=": "--score=scaled" gives "scaled", while "--score="
        // gives an empty value and so a usage error.
        value = arg.substr(8);
      }
      if (value == "energy") {
        score = TBedScore::Energy;
      } else if (value == "scaled") {
        score = TBedScore::Scaled;
      } else {
        return UsageError("--score takes energy or scaled, not " + value, err);
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError("unknown option " + arg, err);
    } else if (fileArg) {
      return UsageError("too many arguments: give one results file", err);
    } else {
      fileArg = arg;
    }
  }
  const std::string path = fileArg.value_or("-");

  const bool standardInput = path == "-";
  const std::string name = standardInput ? "standard input" : path;
  TInputFile file;
  if (!(standardInput ? file.OpenStandardInput() : file.Open(path))) {
    err << "zlbed: cannot open " << name << ": " << file.Error() << '\n';
    return kExitFile;
  }
  TLineReader reader(file);
  TResultsToBed bed(out, score);
  try {
    std::string_view line;
    while (reader.Next(line)) bed.AddLine(line);
    // Next stops both at the end and on a read error; Failed tells them apart, so Finish runs only
    // after a complete read.
    if (reader.Failed()) {
      err << "zlbed: cannot read " << name << ": " << reader.FileError() << " (" << reader.LineNumber()
          << " lines read)\n";
      return kExitFile;
    }
    bed.Finish();
  } catch (const TSummaryResultsError& error) {
    // A file of the kind zlbed does not take: the user's call to change, as for an option.
    err << "zlbed: " << name << " is " << error.what() << '\n';
    return kExitUsage;
  } catch (const TResultsError& error) {
    // The BED lines already produced reach the output before the error message is written.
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
