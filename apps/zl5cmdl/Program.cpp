#include "Program.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

#include "ErrorReport.h"
#include "InputLists.h"
#include "Parameters.h"
#include "ProgressLine.h"
#include "ResultsFile.h"
#include "RunParameters.h"
#include "RunZL.h"
#include "ThreadReport.h"
#include "textutil/FileLinks.h"
#include "textutil/Suite.h"
#include "textutil/TextUtil.h"
#include "thermo/EnergyFileCheck.h"

namespace dnasuite {

namespace {

void PrintBanner(std::ostream& out) {
  out << kSuiteTitleLine << '\n'
      << "zl5cmdl: Zephline v5.2a standalone\n"
      << "Hybridization engine by the Quorvane developers\n"
      << "Copyright (c) the Quorvane project; build dnasuite 1.0\n"
      << "Built in portable C++20 on the standard library alone\n"
      << '\n';
}

// Required parameters in the order they are checked, with the message for a missing one.
struct TRequired {
  int Row;
  const char* Message;
  const char* Report;  // on standard error
};
constexpr TRequired kRequired[] = {
    {params::kProbeFileRow, "Error: Probe file name missing...", "No probe file given (-PROBEFILE name)"},
    {params::kTargetListRow, "Error: File containing target list missing ...",
     "No target list given (-TARGETLIST name)"},
    {params::kOutFileRow, "Error: Results file name missing ...", "No results file given (-OUTFILE name)"},
};

// The file a path names, or would name once created: the canonical path of an existing file;
// for one that does not exist yet, the canonical path of its folder and its name, after
// following a dangling link to where creating the file through it would put it. Empty when the
// path cannot be resolved (a loop of links).
std::filesystem::path FileIdentity(std::filesystem::path path) {
  namespace fs = std::filesystem;
  bool exists = false;
  std::error_code ec;
  path = FollowLinks(std::move(path), ec, [&exists](const fs::path& hop) {
    std::error_code unknown;
    return exists = fs::exists(hop, unknown);
  });
  if (ec) return {};
  if (exists) {
    fs::path real = fs::canonical(path, ec);
    return ec ? fs::path() : real;
  }
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  fs::path real = fs::weakly_canonical(folder, ec);
  return ec ? fs::path() : real / path.filename();
}

// The input that the results file would overwrite, if it names one (through any path,
// link or hard link): creating the results file empties it before it is read. An input that
// does not exist yet counts too: the target list may name the results file to come. targets
// (the target files as counted, in list order) give the identities found then.
std::optional<std::string> InputNamedAsResults(const TZLparameters& zlParameters,
                                               const std::vector<TTargetFile>& targets) {
  std::vector<std::string> inputs = {zlParameters.ProbeFile, zlParameters.DNAListFileName,
                                     zlParameters.NNFile, zlParameters.NNInitFile};
  inputs.insert(inputs.end(), zlParameters.DNAFileList.begin(), zlParameters.DNAFileList.end());
  const std::filesystem::path results = FileIdentity(zlParameters.ResultsFile);
  // Two files that both exist are one when their device and inode are: a stat each settles
  // it. The paths are resolved only when one of them does not exist yet (resolving a path
  // costs a call per folder: a tenth of a run over 20,000 files).
  struct stat resultsInfo {};
  const bool resultsExists = ::stat(zlParameters.ResultsFile.c_str(), &resultsInfo) == 0;
  const bool resultsAbsent = !resultsExists && errno == ENOENT;
  constexpr std::size_t kFirstTarget = 4;  // the inputs before the target files
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const std::string& input = inputs[k];
    const TTargetFile* counted =
        k >= kFirstTarget && k - kFirstTarget < targets.size() && targets[k - kFirstTarget].Identified &&
                targets[k - kFirstTarget].Path == input
            ? &targets[k - kFirstTarget]
            : nullptr;
    if (counted != nullptr && (resultsExists || resultsAbsent)) {
      if (resultsExists && counted->Device == static_cast<std::uint64_t>(resultsInfo.st_dev) &&
          counted->Inode == static_cast<std::uint64_t>(resultsInfo.st_ino))
        return input;
      continue;
    }
    struct stat info {};
    if ((resultsExists || resultsAbsent) && ::stat(input.c_str(), &info) == 0) {
      if (resultsExists && info.st_dev == resultsInfo.st_dev && info.st_ino == resultsInfo.st_ino) return input;
      continue;
    }
    std::error_code ec;
    if (std::filesystem::equivalent(zlParameters.ResultsFile, input, ec)) return input;
    if (!results.empty() && FileIdentity(input) == results) return input;
  }
  return std::nullopt;
}

// The input or results file that the index file would overwrite, if it names one, by the
// same rules as for the results file.
std::optional<std::string> IndexFileClash(const TZLparameters& zlParameters,
                                          const std::vector<TTargetFile>& targets) {
  if (zlParameters.IndexFile.empty()) return std::nullopt;
  TZLparameters asResults = zlParameters;
  asResults.ResultsFile = zlParameters.IndexFile;
  asResults.DNAFileList.push_back(zlParameters.ResultsFile);
  return InputNamedAsResults(asResults, targets);
}

// The run once the energy files are there and arguments were given: the parameters, the
// inputs and the search. Returns the exit status; a failure of the system comes out as a
// TStageError saying what was being done.
int RunWithParameters(const std::vector<std::string>& args, params::TParameterList& parameterList,
                      TZLparameters& zlParameters, std::ostream& out, bool showProgress,
                      std::ostream& warnings) {
  // A usage error is said on the console, followed by the help text, and on standard error.
  const auto usageError = [&](std::string_view consoleLine, std::string_view report) {
    if (!consoleLine.empty()) out << consoleLine << '\n';
    if (!report.empty()) ReportError(warnings, report);
    params::ShowHelp(out);
    out.flush();
    return kExitUsage;
  };
  // Rebuilding the line and splitting it at blanks means a quoted value with a blank in
  // it becomes two tokens: values cannot hold blanks.
  const TArrayData paramData = GetDataFromLine(GetCommandLine(args), " ", false);
  bool paramCorrect = false;
  try {
    paramCorrect = AtStage("reading the command line", {}, [&] {
      return params::SetParams(paramData, parameterList, zlParameters, out, &warnings);
    });
  } catch (const params::TUsageError& error) {
    // The console line less its "Error: " and its full stop, as every line there reads.
    std::string_view report = error.what();
    if (report.starts_with("Error: ")) report.remove_prefix(7);
    if (report.ends_with('.')) report.remove_suffix(1);
    return usageError(error.what(), report);
  }
  // An unrecognised name leaves the run's intent unclear: the echo already marked it, and
  // standard error named it.
  if (!paramCorrect) return usageError({}, {});
  for (const TRequired& required : kRequired)
    if (parameterList[required.Row].Status != params::TStatus::TSGIVEN)
      return usageError(required.Message, required.Report);

  // The model's readers skip what they cannot use, so a damaged energy file would change
  // every free energy without a word: it stops the run before anything is read or written.
  // What may be meant (a mismatch stack left out, a stack given twice) is only pointed out.
  for (const auto& energyFile : {std::pair{&zlParameters.NNFile, &CheckMismatchFile},
                                 std::pair{&zlParameters.NNInitFile, &CheckInitFile}}) {
    const std::string& path = *energyFile.first;
    const TEnergyFileCheck check =
        AtStage("checking the energy file", path, [&] { return energyFile.second(path); });
    if (check.Fault) {
      out << "Error: " << *check.Fault << '\n';
      out.flush();
      ReportError(warnings, *check.Fault);
      return kExitFileError;
    }
    for (const std::string& warning : check.Warnings) warnings << "Warning: " << warning << '\n';
  }
  warnings.flush();

  // A thread the system will not start is said once for the run, which goes on without it.
  const TThreadReport threadReport(warnings);

  // The probes first: a probe file that cannot be read or holds a probe that cannot be
  // searched stops the run before a target is opened (counting a genome's records takes a
  // while) and before the results file is made. The console still tells the targets first.
  TProbes probes;
  const TProbeFileRead probeRead = AtStage("reading the probe file", zlParameters.ProbeFile,
                                           [&] { return ReadProbes(zlParameters, probes, out, &warnings); });
  if (probeRead.Refused) return usageError({}, {});
  if (!probeRead.Opened) {
    out.flush();
    return kExitFileError;
  }
  // An unreadable target list is reported and the run goes on with no target; the exit
  // status tells a script that something was left out.
  int status = kExitOk;
  if (!AtStage("reading the target list", zlParameters.DNAListFileName,
               [&] { return ReadDNAList(zlParameters, out, &warnings); }))
    status = kExitFileError;
  // A file may hold several target sequences: they are counted before anything is written.
  const std::vector<TTargetFile> targets =
      AtStage("counting the targets of the list", zlParameters.DNAListFileName,
              [&] { return ScanTargets(zlParameters.DNAFileList, zlParameters.Threads); });
  const std::int64_t targetCount = CountTargets(targets);
  out << targetCount << " target sequences to read...\n";
  out << probes.size() << " probes read ...\n";
  out.flush();
  // Inputs that read but will hardly do what was meant: said on the warnings stream,
  // the run itself unchanged.
  if (const std::optional<std::string> warning = TargetListWarning(zlParameters))
    warnings << *warning << '\n';
  if (const std::string warning = ProbeLettersWarning(probes, zlParameters.Iupac); !warning.empty()) warnings << warning << '\n';
  warnings.flush();

  const auto clash = AtStage("comparing the results file with the inputs", zlParameters.ResultsFile, [&] {
    return std::pair{InputNamedAsResults(zlParameters, targets), IndexFileClash(zlParameters, targets)};
  });
  // An output that names an input (or the results file, for the index) is refused: creating it
  // would empty what is still to be read.
  const auto refuseOutput = [&](std::string_view kind, std::string_view report, const std::string& path,
                                std::string_view what) {
    const std::string reason = std::string("it is the ") + std::string(what) + "; name another " +
                               std::string(kind) + " file";
    out << "Error: The " << kind << " file " << path << " is the " << what << "; name another " << kind
        << " file.\n";
    out.flush();
    ReportError(warnings, report, path, reason);
    return kExitUsage;
  };
  if (const std::optional<std::string>& input = clash.first)
    return refuseOutput("results", "Results file refused", zlParameters.ResultsFile, "input file " + *input);
  if (const std::optional<std::string>& other = clash.second)
    return refuseOutput("index", "Index file refused", zlParameters.IndexFile, "file " + *other);
  try {
    const bool allRead = AtStage("searching the targets of the list", zlParameters.DNAListFileName, [&] {
      std::optional<TProgressLine> progress;
      if (showProgress) progress.emplace(stderr, static_cast<std::size_t>(targetCount), probes.size());
      const TRunRecord record{params::RunSettings(parameterList, zlParameters), status != kExitOk};
      return RunZL(probes, zlParameters, targets, out, progress ? &*progress : nullptr, warnings, record);
    });
    if (!allRead) status = kExitFileError;
  } catch (const TResultsFileError& error) {
    out << "Error: " << error.what() << '\n';
    out.flush();
    ReportError(warnings, error.what());
    return kExitFileError;
  }
  out << "Finished! ... \n";
  out.flush();
  return status;
}

}  // namespace

std::string GetCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    line += arg;
    line += ' ';
  }
  return line;
}

int RunProgram(const std::vector<std::string>& args, const std::string& workPath, std::ostream& out,
               bool showProgress, std::ostream& warnings) {
  // The conventional options answer before anything else, energy files or not. They are
  // looked for where a parameter name stands, so a value is never taken for one.
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if (args[i] == "--help" || args[i] == "-h") {
      params::ShowHelp(out);
      out.flush();
      return out ? kExitOk : kExitFileError;
    }
    if (args[i] == "--version") {
      out << VersionLine("zl5cmdl") << '\n';
      out.flush();
      return out ? kExitOk : kExitFileError;
    }
  }
  PrintBanner(out);

  TZLparameters zlParameters;
  zlParameters.NNFile = workPath + kMismatchFileName;
  zlParameters.NNInitFile = workPath + kInitFileName;
  // Both files are tested, though one missing file is enough to refuse the run.
  const std::optional<std::string> nnFileFault = EnergyFileFault(zlParameters.NNFile);
  const std::optional<std::string> nnInitFileFault = EnergyFileFault(zlParameters.NNInitFile);
  const bool energyFiles = !nnFileFault && !nnInitFileFault;

  params::TParameterList parameterList;
  params::SetParameterDefaults(parameterList, zlParameters);

  int status = kExitOk;
  if (!args.empty() && energyFiles) {
    try {
      return RunWithParameters(args, parameterList, zlParameters, out, showProgress, warnings);
    } catch (const TStageError& error) {
      out << "Error: " << error.what() << '\n';
      out.flush();
      ReportError(warnings, "Stopped while " + error.Doing(), error.Path(), error.Reason());
      return kExitFileError;
    }
  }
  if (!energyFiles) {
    out << "Energy files are missing...\n";
    if (nnFileFault) ReportError(warnings, "Energy file missing", zlParameters.NNFile, *nnFileFault);
    if (nnInitFileFault)
      ReportError(warnings, "Energy file missing", zlParameters.NNInitFile, *nnInitFileFault);
    status = kExitFileError;
  }
  if (args.empty()) {
    out << "Error: No parameters given.\n";
    ReportError(warnings, "No parameters given; the help text is on standard output");
    if (status == kExitOk) status = kExitUsage;
  }
  params::ShowHelp(out);
  out << "Finished! ... \n";
  out.flush();
  return status;
}

}  // namespace dnasuite
