#include "Zlpcr.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "Assays.h"
#include "OligoSites.h"
#include "PcrOptions.h"
#include "ProductText.h"
#include "Products.h"
#include "seqmodel/SequenceReader.h"
#include "seqmodel/Target.h"
#include "textutil/OutputFile.h"
#include "textutil/Suite.h"
#include "textutil/TextUtil.h"
#include "thermo/EnergyFileCheck.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

namespace {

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
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string mismatchFile = folder + kMismatchFileName;
  const std::string initFile = folder + kInitFileName;
  for (const std::string& path : {mismatchFile, initFile})
    if (const std::optional<std::string> fault = EnergyFileFault(path))
      throw TRunError("cannot read the energy file " + path + ": " + *fault);
  for (const TEnergyFileCheck& check : {CheckMismatchFile(mismatchFile), CheckInitFile(initFile)}) {
    if (check.Fault) throw TRunError(*check.Fault);
    for (const std::string& warning : check.Warnings) err << "zlpcr: warning: " << warning << '\n';
  }
  auto model = TOligoMismatch::Create(mismatchFile, initFile);
  if (!model->ReadFaults().empty()) throw TRunError(model->ReadFaults().front());
  return model;
}

// The distinct sequences of a run's oligos, each searched once however many assays share it.
class TOligoSet {
 public:
  std::size_t Add(const std::string& oligo) {
    const auto [where, added] = FIndex.emplace(oligo, FOligos.size());
    if (added) FOligos.push_back(oligo);
    return where->second;
  }
  TProbes Take() { return std::move(FOligos); }

 private:
  std::map<std::string, std::size_t> FIndex;
  TProbes FOligos;
};

// An assay's oligos as indexes into the primer and probe searches.
struct TAssayOligos {
  std::size_t Forward = 0;
  std::size_t Reverse = 0;
  std::optional<std::size_t> Probe;
};

// The run: every target searched in turn, the text of each assay's products gathered in
// target order, written in assay order at the end.
class TPcrRun {
 public:
  TPcrRun(const TPcrOptions& options, std::vector<TAssay> assays, std::unique_ptr<TOligoMismatch> model,
          std::ostream& err)
      : FOptions(options), FAssays(std::move(assays)), FModel(std::move(model)), FErr(err) {
    TOligoSet primers;
    TOligoSet probes;
    for (const TAssay& assay : FAssays) {
      TAssayOligos oligos{primers.Add(assay.Forward), primers.Add(assay.Reverse), std::nullopt};
      if (!assay.Probe.empty()) oligos.Probe = probes.Add(assay.Probe);
      FOligos.push_back(oligos);
    }
    FPrimers.emplace(primers.Take(), options.Mismatches, options.End3, options.Threads);
    TProbes probeList = probes.Take();
    if (!probeList.empty()) FProbes.emplace(std::move(probeList), options.ProbeMismatches, 0, options.Threads);
    FTexts.resize(FAssays.size());
    FFound.assign(FAssays.size(), false);
    FRules.MinLength = options.MinLength;
    FRules.MaxLength = options.MaxLength;
  }

  // Reads and searches every record of the file at path; false when some could not be read
  // (said on err).
  bool SearchFile(const std::string& path) {
    TSequenceReader reader;
    if (!reader.Open(path)) {
      FErr << "zlpcr: cannot read the target file " << path << ": " << reader.Error() << '\n';
      return false;
    }
    TTarget target;
    target.WithText = FOptions.Format == TPcrFormat::Fasta || FPrimers->NeedsText() ||
                      (FProbes && FProbes->NeedsText());
    target.Source = path;
    bool allRead = true;
    for (std::int64_t record = 1;; ++record) {
      target.ClearBases();
      const TRecordStatus status = target.Load(reader, FOptions.Threads);
      if (status == TRecordStatus::End) break;
      if (status == TRecordStatus::Read) {
        Search(target);
        continue;
      }
      allRead = false;
      if (status == TRecordStatus::TooLong || status == TRecordStatus::OutOfMemory) {
        FErr << "zlpcr: " << path << ", record " << record << " is not searched: "
             << RefusalReason(status, reader.MaxLength()) << '\n';
        continue;
      }
      FErr << "zlpcr: cannot read the target file " << path << ": " << reader.Error() << '\n';
      break;
    }
    return allRead;
  }

  // Everything found, in assay order, after the header of the format.
  std::string Text() const {
    std::string text;
    if (FOptions.Format == TPcrFormat::Table) {
      text += kProductTableHeader;
      text += '\n';
    }
    for (const std::string& part : FTexts) text += part;
    return text;
  }

  // The names of the assays with no product on any target.
  std::vector<std::string> WithoutProduct() const {
    std::vector<std::string> names;
    for (std::size_t a = 0; a < FAssays.size(); ++a)
      if (!FFound[a]) names.push_back(FAssays[a].Name);
    return names;
  }

 private:
  void Search(const TTarget& target) {
    const std::vector<std::vector<TOligoSite>> primerSites = FPrimers->Find(target, *FModel);
    const std::string_view word = FirstTitleWord(target.Name);
    const std::string_view targetName = word.empty() ? std::string_view(".") : word;
    std::optional<std::vector<std::vector<TOligoSite>>> probeSites;
    std::string bases;
    for (std::size_t a = 0; a < FAssays.size(); ++a) {
      const TAssay& assay = FAssays[a];
      const TAssayOligos& oligos = FOligos[a];
      const std::span<const TOligoSite> forward = primerSites[oligos.Forward];
      const std::span<const TOligoSite> reverse = primerSites[oligos.Reverse];
      const std::vector<TProduct> products =
          FindProducts(forward, assay.Forward.size(), reverse, assay.Reverse.size(),
                       oligos.Forward == oligos.Reverse, FRules);
      if (products.empty()) continue;
      FFound[a] = true;
      // The probes are searched only on a target where some product may hold them.
      if (oligos.Probe && !probeSites) probeSites = FProbes->Find(target, *FModel);
      for (const TProduct& product : products) {
        TProductView view;
        view.Pair = assay.Name;
        view.Target = targetName;
        view.Product = &product;
        const bool firstIsForward = product.Kind != TProductKind::RR;
        const bool secondIsReverse = product.Kind != TProductKind::FF;
        view.First = {firstIsForward ? &assay.Forward : &assay.Reverse,
                      &(firstIsForward ? forward : reverse)[product.First]};
        view.Second = {secondIsReverse ? &assay.Reverse : &assay.Forward,
                       &(secondIsReverse ? reverse : forward)[product.Second]};
        if (oligos.Probe) {
          const std::vector<TOligoSite>& sites = (*probeSites)[*oligos.Probe];
          const bool forwardOnTop = view.First.Site->Strand == TStrand::TSDIRECT;
          if (const std::optional<std::size_t> at = ProbeInside(product, forwardOnTop, sites, assay.Probe.size()))
            view.Probe = {&assay.Probe, &sites[*at]};
        }
        if (FOptions.Format == TPcrFormat::Table) {
          AppendProductRow(FTexts[a], view, *FModel, FOptions.Conditions);
        } else {
          Bases(target, product.Start, product.Length(), bases);
          AppendProductFasta(FTexts[a], view, bases);
        }
      }
    }
  }

  // The target's top strand from start (1-based) on, length bases, into bases.
  static void Bases(const TTarget& target, std::int64_t start, std::int64_t length, std::string& bases) {
    if (target.WithText) {
      bases.assign(target.Text, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
      return;
    }
    bases.clear();
    target.Packed.Text(start - 1, length, bases);
  }

  const TPcrOptions& FOptions;
  std::vector<TAssay> FAssays;
  std::unique_ptr<TOligoMismatch> FModel;
  std::ostream& FErr;
  std::vector<TAssayOligos> FOligos;
  std::optional<TOligoSearch> FPrimers;
  std::optional<TOligoSearch> FProbes;
  TProductRules FRules;
  std::vector<std::string> FTexts;  // each assay's rows or records so far
  std::vector<bool> FFound;
};

// The input that the output file would replace, if it names one (through any path, link or
// hard link): the input would be lost.
std::optional<std::string> OutputNamesInput(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    std::error_code ec;
    if (std::filesystem::equivalent(output, input, ec)) return input;
  }
  return std::nullopt;
}

// Writes text to the file of --output, whole or not at all.
void WriteOutput(const std::string& path, const std::string& text) {
  try {
    TOutputFile output(path, "zlpcr");
    output.Write(text);
    output.Commit();
  } catch (const TOutputFileError& error) {
    std::string message = "cannot write " + path + ": " + std::strerror(error.Error());
    if (!error.KeptCopy().empty()) message += "; the whole output is in " + error.KeptCopy();
    throw TRunError(message);
  }
}

}  // namespace

int RunZlpcr(const std::vector<std::string>& args, const std::string& workPath, std::ostream& out,
             std::ostream& err) {
  TPcrOptions options;
  std::vector<TAssay> assays;
  try {
    options = ParsePcrOptions(args);
    if (options.Help || options.Version) {
      out << (options.Version && !options.Help ? VersionLine("zlpcr") + '\n' : std::string(ZlpcrUsage()));
      out.flush();
      return out ? kExitDone : kExitFile;
    }
    assays = ReadAssays(options.PairsFile);
  } catch (const TPcrUsageError& error) {
    err << "zlpcr: " << error.what() << '\n' << ZlpcrUsage();
    return kExitUsage;
  } catch (const TAssayError& error) {
    err << "zlpcr: " << error.what() << '\n';
    return error.Usage() ? kExitUsage : kExitFile;
  }

  int status = kExitDone;
  try {
    if (!options.TargetList.empty()) {
      const std::vector<std::string> listed = ReadTargetList(options.TargetList);
      options.Targets.insert(options.Targets.end(), listed.begin(), listed.end());
    }
    if (!options.Output.empty()) {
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
    TPcrRun run(options, std::move(assays), std::move(model), err);
    for (const std::string& path : options.Targets)
      if (!run.SearchFile(path)) status = kExitFile;
    const std::string text = run.Text();
    if (options.Output.empty()) {
      out << text;
      out.flush();
      if (!out) throw TRunError("cannot write the products to standard output");
    } else {
      WriteOutput(options.Output, text);
    }
    if (const std::vector<std::string> none = run.WithoutProduct(); !none.empty()) {
      err << "zlpcr: no product:";
      for (std::size_t i = 0; i < none.size(); ++i) err << (i == 0 ? " " : ", ") << none[i];
      err << '\n';
    }
  } catch (const std::bad_alloc&) {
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
