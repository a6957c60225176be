/*
 * Runs one zlpcr invocation from its argument list and turns every outcome into an exit status.
 * Options are parsed first, and help or version returns at once. Next the pairs file is read;
 * errors up to that point are reported before any other input is touched. The target list is then
 * merged into the targets, and the output path is checked against every input. The energy model is
 * loaded and checked, then each target is searched in order. Any exception left after that becomes
 * status 1.
 */
#include "Zlpcr.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "Assays.h"
#include "PcrOptions.h"
#include "PcrRun.h"
#include "ProductsOut.h"
#include "textutil/Suite.h"
#include "textutil/TextUtil.h"
#include "thermo/EnergyFileCheck.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

namespace {

// The exit statuses RunZlpcr returns: 0 when finished, 1 for a file fault or failed output, and 2
// for a usage error.
constexpr int kExitDone = 0;
constexpr int kExitFile = 1;
constexpr int kExitUsage = 2;

// A run that cannot go on: the message, without the program name.
class TRunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The energy files of the model, checked before anything relies on them: a damaged file
// would change every free energy without a word. Warnings go to err.
std::unique_ptr<TOligoMismatch> EnergyModel(const std::string& directory, std::ostream& err) {
  std::string folder = directory;
  // A separator is added only when one is missing, so "data" and "data/" both give "data/" plus
  // the file name; an empty directory stays empty, and the bare file names are then used.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string mismatchFile = folder + kMismatchFileName;
  const std::string initFile = folder + kInitFileName;
  // Both files are first checked for readability, so an unreadable file is reported by its path
  // before any content check runs.
  for (const std::string& path : {mismatchFile, initFile})
    if (const std::optional<std::string> fault = EnergyFileFault(path))
      throw TRunError("cannot read the energy file " + path + ": " + *fault);
  // The mismatch file is checked before the init file; a fault ends the run, while warnings are
  // only printed and loading goes on.
  for (const TEnergyFileCheck& check : {CheckMismatchFile(mismatchFile), CheckInitFile(initFile)}) {
    if (check.Fault) throw TRunError(*check.Fault);
    for (const std::string& warning : check.Warnings) err << "zlpcr: warning: " << warning << '\n';
  }
  auto model = TOligoMismatch::Create(mismatchFile, initFile);
  // Only the first read fault is reported, and a model with any fault is never returned.
  if (!model->ReadFaults().empty()) throw TRunError(model->ReadFaults().front());
  return model;
}

// The input that the output file would replace, if it names one (through any path, link or
// hard link): the input would be lost.
std::optional<std::string> OutputNamesInput(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    // The error_code overload does not throw; a path that does not exist yet, as a new output
    // usually is, yields false and that input is passed over.
    std::error_code ec;
    if (std::filesystem::equivalent(output, input, ec)) return input;
  }
  return std::nullopt;
}

}  // namespace

int RunZlpcr(const std::vector<std::string>& args, const std::string& workPath, std::ostream& out,
             std::ostream& err) {
  TPcrOptions options;
  std::vector<TAssay> assays;
  try {
    options = ParsePcrOptions(args);
    if (options.Help || options.Version) {
      // Help takes precedence: the version line is printed only when --version is given without
      // --help.
      out << (options.Version && !options.Help ? VersionLine("zlpcr") + '\n' : std::string(ZlpcrUsage()));
      out.flush();
      // Status 1 if writing the text to out failed.
      return out ? kExitDone : kExitFile;
    }
    assays = ReadAssays(options.PairsFile);
  } catch (const TPcrUsageError& error) {
    err << "zlpcr: " << error.what() << '\n' << ZlpcrUsage();
    return kExitUsage;
  } catch (const TAssayError& error) {
    err << "zlpcr: " << error.what() << '\n';
    // TAssayError carries its own kind: Usage() selects status 2, otherwise status 1.
    return error.Usage() ? kExitUsage : kExitFile;
  }

  // status becomes 1 only when a target search fails; the remaining targets are still searched.
  int status = kExitDone;
  try {
    if (!options.TargetList.empty()) {
      const std::vector<std::string> listed = ReadTargetList(options.TargetList);
      // Listed targets are appended after those on the command line and are searched in that
      // order.
      options.Targets.insert(options.Targets.end(), listed.begin(), listed.end());
    }
    if (!options.Output.empty()) {
      // Every file the run reads counts, the pairs file and target list included; a match stops
      // with status 2 before the energy files are read or anything is written.
      std::vector<std::string> inputs = options.Targets;
      inputs.push_back(options.PairsFile);
      if (!options.TargetList.empty()) inputs.push_back(options.TargetList);
      if (const std::optional<std::string> input = OutputNamesInput(options.Output, inputs)) {
        err << "zlpcr: the output file " << options.Output << " is the input " << *input
            << "; name another file\n";
        return kExitUsage;
      }
    }
    std::unique_ptr<TOligoMismatch> model = EnergyModel(options.EnergyDir.empty() ? workPath : options.EnergyDir, err);
    TProductsOut products(options.Output, out);
    TPcrRun run(options, std::move(assays), std::move(model), products, err);
    // The second argument is true only for the last target: with three targets it is false, false,
    // true.
    for (std::size_t t = 0; t < options.Targets.size(); ++t)
      if (!run.SearchFile(options.Targets[t], t + 1 == options.Targets.size())) status = kExitFile;
    run.Finish();
    products.Finish();
    // Assays with no product are named on err as one comma-separated line, as in "zlpcr: no
    // product: a, b"; the status is left unchanged.
    if (const std::vector<std::string> none = run.WithoutProduct(); !none.empty()) {
      err << "zlpcr: no product:";
      for (std::size_t i = 0; i < none.size(); ++i) err << (i == 0 ? " " : ", ") << none[i];
      err << '\n';
    }
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so it must be caught first to get its own message;
    // both handlers return status 1.
    err << "zlpcr: out of memory\n";
    return kExitFile;
  } catch (const std::exception& error) {
    // A run error, an input that cannot be read, or a fault of the search.
    err << "zlpcr: " << error.what() << '\n';
    return kExitFile;
  }
  return status;
}

}  // namespace dnasuite
