#include "Program.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "InputLists.h"
#include "Parameters.h"
#include "ProgressLine.h"
#include "ResultsFile.h"
#include "RunZL.h"
#include "ThreadReport.h"
#include "searchengine/StdTypes.h"
#include "textutil/Suite.h"
#include "textutil/TextUtil.h"
#include "thermo/EnergyFileCheck.h"

namespace dnasuite {

namespace {

constexpr const char* kNNFileName = "NNdata2.thm";
constexpr const char* kNNInitFileName = "InitialVal.thm";

void PrintBanner(std::ostream& out) {
  out << kSuiteTitleLine << '\n'
      << "zl5cmdl: Zephline v5.2a standalone\n"
      << "Hybridization engine by the Quorvane developers\n"
      << "Copyright (c) the Quorvane project; build dnasuite 1.0\n"
      << "Built in portable C++20 on the standard library alone\n"
      << '\n';
}

// A directory, or a dangling link, where an energy file should be cannot be read either.
bool EnergyFileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Required parameters in the order they are checked, with the message for a missing one.
struct TRequired {
  int Row;
  const char* Message;
};
constexpr TRequired kRequired[] = {
    {params::kProbeFileRow, "Error: Probe file name missing..."},
    {params::kTargetListRow, "Error: File containing target list missing ..."},
    {params::kOutFileRow, "Error: Results file name missing ..."},
};

// The file a path names, or would name once created: the canonical path of an existing file;
// for one that does not exist yet, the canonical path of its folder and its name, after
// following a dangling link to where creating the file through it would put it. Empty when the
// path cannot be resolved (a loop of links).
std::filesystem::path FileIdentity(std::filesystem::path path) {
  namespace fs = std::filesystem;
  // Each hop of a dangling chain is followed by hand; the kernel gives up after 40 as well.
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
      fs::path real = fs::canonical(path, ec);
      return ec ? fs::path() : real;
    }
    if (!fs::is_symlink(fs::symlink_status(path, ec))) {
      const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
      fs::path real = fs::weakly_canonical(folder, ec);
      return ec ? fs::path() : real / path.filename();
    }
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) return {};
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return {};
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
  // it. The paths are resolved only when one of them does not exist yet (a database of
  // 20,000 files spent a tenth of its run resolving each one's path, a call per folder).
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
  zlParameters.NNFile = workPath + kNNFileName;
  zlParameters.NNInitFile = workPath + kNNInitFileName;
  // Both files are tested, though one missing file is enough to refuse the run.
  const bool nnFileFound = EnergyFileExists(zlParameters.NNFile);
  const bool nnInitFileFound = EnergyFileExists(zlParameters.NNInitFile);
  const bool energyFiles = nnFileFound && nnInitFileFound;

  params::TParameterList parameterList;
  params::SetParameterDefaults(parameterList, zlParameters);

  int status = kExitOk;
  if (!args.empty() && energyFiles) {
    // Rebuilding the line and splitting it at blanks means a quoted value with a blank in
    // it becomes two tokens: values cannot hold blanks.
    const TArrayData paramData = GetDataFromLine(GetCommandLine(args), " ", false);
    bool paramCorrect = false;
    try {
      paramCorrect = params::SetParams(paramData, parameterList, zlParameters, out, &warnings);
    } catch (const params::TUsageError& error) {
      out << error.what() << '\n';
      params::ShowHelp(out);
      return kExitUsage;
    }
    // An unrecognised name leaves the run's intent unclear: the echo already marked it.
    if (!paramCorrect) {
      params::ShowHelp(out);
      return kExitUsage;
    }
    for (const TRequired& required : kRequired) {
      if (parameterList[required.Row].Status != params::TStatus::TSGIVEN) {
        out << required.Message << '\n';
        params::ShowHelp(out);
        return kExitUsage;
      }
    }

    // The model's readers skip what they cannot use, so a damaged energy file would change
    // every free energy without a word: it stops the run before anything is read or written.
    // What may be meant (a mismatch stack left out, a stack given twice) is only pointed out.
    for (const TEnergyFileCheck& check : {CheckMismatchFile(zlParameters.NNFile), CheckInitFile(zlParameters.NNInitFile)}) {
      if (check.Fault) {
        out << "Error: " << *check.Fault << '\n';
        return kExitFileError;
      }
      for (const std::string& warning : check.Warnings) warnings << "Warning: " << warning << '\n';
    }
    warnings.flush();

    // A thread the system will not start is said once for the run, which goes on without it.
    const TThreadReport threadReport(warnings);
    // An unreadable input is reported and the run goes on with what was read; the exit
    // status tells a script that something was left out.
    if (!ReadDNAList(zlParameters, out)) status = kExitFileError;
    // A file may hold several target sequences: they are counted before anything is written.
    const std::vector<TTargetFile> targets = ScanTargets(zlParameters.DNAFileList, zlParameters.Threads);
    const std::int64_t targetCount = CountTargets(targets);
    out << targetCount << " target sequences to read...\n";
    TProbes probes;
    if (!ReadProbes(zlParameters, probes, out)) status = kExitFileError;
    out << probes.size() << " probes read ...\n";
    out.flush();
    // Inputs that read but will hardly do what was meant: said on the warnings stream,
    // the run itself unchanged.
    if (const std::optional<std::string> warning = TargetListWarning(zlParameters)) warnings << *warning << '\n';
    if (const std::string warning = ProbeLettersWarning(probes); !warning.empty()) warnings << warning << '\n';
    warnings.flush();

    if (const std::optional<std::string> input = InputNamedAsResults(zlParameters, targets)) {
      out << "Error: The results file " << zlParameters.ResultsFile << " is the input file " << *input
          << "; name another results file.\n";
      return kExitUsage;
    }
    if (const std::optional<std::string> clash = IndexFileClash(zlParameters, targets)) {
      out << "Error: The index file " << zlParameters.IndexFile << " is the file " << *clash
          << "; name another index file.\n";
      return kExitUsage;
    }
    try {
      std::optional<TProgressLine> progress;
      if (showProgress) progress.emplace(stderr, static_cast<std::size_t>(targetCount), probes.size());
      const TRunRecord record{params::RunSettings(parameterList, zlParameters), status != kExitOk};
      if (!RunZL(probes, zlParameters, targets, out, progress ? &*progress : nullptr, warnings, record))
        status = kExitFileError;
    } catch (const TResultsFileError& error) {
      out << "Error: " << error.what() << '\n';
      return kExitFileError;
    }
  } else {
    if (!energyFiles) {
      out << "Energy files are missing...\n";
      status = kExitFileError;
    }
    if (args.empty()) {
      out << "Error: No parameters given.\n";
      if (status == kExitOk) status = kExitUsage;
    }
    params::ShowHelp(out);
  }

  out << "Finished! ... \n";
  out.flush();
  return status;
}

}  // namespace dnasuite
