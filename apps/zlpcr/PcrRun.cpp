#include "PcrRun.h"

#include <algorithm>
#include <limits>
#include <map>
#include <new>
#include <utility>

#include "ProductText.h"
#include "concurrency/ParallelFor.h"
#include "search/Method.h"
#include "seqmodel/SequenceReader.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

// Assays a piece when the threads share a target's products: few enough that one assay with
// very many products (a primer in a repeat) leaves the rest to the other threads.
constexpr std::size_t kAssaysPerPiece = 16;
// Pieces made ahead of the one written, per thread: the threads seldom wait for the writing,
// and the rows waiting stay those of a few pieces.
constexpr std::size_t kPiecesAheadPerThread = 8;
// Records waiting per thread in the queue, and their bases in records as long as the queue
// takes (settings.WholeLength): enough that a thread finds the next one ready, few enough that
// the records and their texts stay small.
constexpr std::size_t kRecordsPerThread = 16;
constexpr std::int64_t kWholeRecordsPerThread = 2;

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

// The target's top strand from start (1-based) on, length bases, into bases.
void Bases(const TTarget& target, std::int64_t start, std::int64_t length, std::string& bases) {
  if (target.WithText) {
    bases.assign(target.Text, static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
    return;
  }
  bases.clear();
  target.Packed.Text(start - 1, length, bases);
}

}  // namespace

TPcrRun::TPcrRun(const TPcrOptions& options, std::vector<TAssay> assays, std::unique_ptr<TOligoMismatch> model,
                 TProductsOut& out, std::ostream& err)
    : FOptions(options),
      FAssays(std::move(assays)),
      FOut(out),
      FErr(err),
      FThreads(static_cast<std::size_t>(std::max(options.Threads, 1))) {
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
  FModels.push_back(std::move(model));
  for (std::size_t slot = 1; slot < FThreads; ++slot) FModels.push_back(std::make_unique<TOligoMismatch>(*FModels[0]));
}

TPcrRun::~TPcrRun() = default;

bool TPcrRun::SearchFile(const std::string& path, bool lastFile) {
  TSequenceReader reader;
  if (!reader.Open(path)) {
    FErr << "zlpcr: cannot read the target file " << path << ": " << reader.Error() << '\n';
    return false;
  }
  TTarget target;
  target.WithText = FOptions.Format == TPcrFormat::Fasta || FPrimers->NeedsText() ||
                    (FProbes && FProbes->NeedsText());
  target.Source = path;
  if (!target.WithText) {
    // Room for the file's bases at once, so a chromosome is packed without a copy; a refusal
    // only means growing as the bases come.
    try {
      target.Packed.Reserve(static_cast<std::int64_t>(
          std::min<std::uint64_t>(reader.SizeHint(), static_cast<std::uint64_t>(reader.MaxLength()))));
    } catch (const std::bad_alloc&) {
    }
  }
  bool allRead = true;
  // A record read in parts by several threads costs a setting-up that only a long one repays:
  // the first record of a file is read so (a chromosome alone in its file), and any other
  // when the one before it was long.
  std::int32_t readThreads = FOptions.Threads;
  for (std::int64_t record = 1;; ++record) {
    target.ClearBases();
    const TRecordStatus status = target.Load(reader, readThreads);
    if (status == TRecordStatus::End) break;
    readThreads = target.Length() > FPrimers->Settings().WholeLength ? FOptions.Threads : 1;
    if (status == TRecordStatus::Read) {
      const bool more = !lastFile || reader.MoreRecords();
      if (FThreads > 1 &&
          SearchedWhole(target.Length(), FPrimers->Oligos().size(), more, FPrimers->Settings())) {
        Queue(target);
      } else {
        Drain();
        SearchShared(target, !more);
      }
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

void TPcrRun::Finish() {
  Drain();
  WriteHeader();
  for (std::string& text : FTexts) {
    FOut.Write(text);
    text = std::string();
  }
}

std::vector<std::string> TPcrRun::WithoutProduct() const {
  std::vector<std::string> names;
  for (std::size_t a = 0; a < FAssays.size(); ++a)
    if (!FFound[a]) names.push_back(FAssays[a].Name);
  return names;
}

void TPcrRun::WriteHeader() {
  if (std::exchange(FHeaderWritten, true)) return;
  if (FOptions.Format == TPcrFormat::Table) {
    FOut.Write(kProductTableHeader);
    FOut.Write("\n");
  }
}

void TPcrRun::Take(std::size_t a, std::string_view rows, bool last) {
  if (!rows.empty()) FFound[a] = true;
  if (!last) {
    FTexts[a] += rows;
    return;
  }
  FOut.Write(FTexts[a]);
  FTexts[a] = std::string();
  FOut.Write(rows);
}

std::vector<TProduct> TPcrRun::Products(std::size_t a, const TSites& primerSites) const {
  const TAssay& assay = FAssays[a];
  const TAssayOligos& oligos = FOligos[a];
  return FindProducts(primerSites[oligos.Forward].Sites(), assay.Forward.size(), primerSites[oligos.Reverse].Sites(),
                      assay.Reverse.size(), oligos.Forward == oligos.Reverse, FRules);
}

void TPcrRun::AppendAssay(std::size_t a, const TTarget& target, const TSites& primerSites, const TSites* probeSites,
                          std::span<const TProduct> products, TOligoMismatch& model, std::string& text,
                          std::string& bases) const {
  const TAssay& assay = FAssays[a];
  const TAssayOligos& oligos = FOligos[a];
  const std::string_view word = FirstTitleWord(target.Name);
  const std::string_view targetName = word.empty() ? std::string_view(".") : word;
  const std::span<const TOligoSite> forward = primerSites[oligos.Forward].Sites();
  const std::span<const TOligoSite> reverse = primerSites[oligos.Reverse].Sites();
  TSiteTms tms;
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
      const std::span<const TOligoSite> sites = (*probeSites)[*oligos.Probe].Sites();
      const bool forwardOnTop = view.First.Site->Strand == TStrand::TSDIRECT;
      if (const std::optional<std::size_t> at = ProbeInside(product, forwardOnTop, sites, assay.Probe.size()))
        view.Probe = {&assay.Probe, &sites[*at]};
    }
    if (FOptions.Format == TPcrFormat::Table) {
      AppendProductRow(text, view, model, FOptions.Conditions, tms);
    } else {
      Bases(target, product.Start, product.Length(), bases);
      AppendProductFasta(text, view, bases);
    }
  }
}

void TPcrRun::SearchShared(const TTarget& target, bool last) {
  if (FThreads == 1) {
    SearchInTurn(target, last);
    return;
  }
  const TSites primerSites = FPrimers->Find(target, *FModels[0]);
  const std::size_t assays = FAssays.size();
  const std::size_t pieces = (assays + kAssaysPerPiece - 1) / kAssaysPerPiece;
  std::vector<std::vector<TProduct>> products(assays);
  ParallelFor(pieces, FThreads, [&](std::size_t piece) {
    for (std::size_t a = piece * kAssaysPerPiece; a < std::min(assays, (piece + 1) * kAssaysPerPiece); ++a)
      products[a] = Products(a, primerSites);
  });
  // The probes are searched only on a target where some product may hold them.
  std::optional<TSites> probeSites;
  for (std::size_t a = 0; a < assays && !probeSites; ++a)
    if (FOligos[a].Probe && !products[a].empty()) probeSites = FProbes->Find(target, *FModels[0]);
  if (last) WriteHeader();

  // Each piece's text, with where each of its assays' rows end.
  struct TPieceText {
    std::string Text;
    std::vector<std::size_t> Ends;
  };
  std::optional<TOrderedStage<TPieceText>> stage;
  stage.emplace(
      kPiecesAheadPerThread * FThreads,
      [&](std::size_t piece, std::size_t slot) {
        TPieceText made;
        std::string bases;
        for (std::size_t a = piece * kAssaysPerPiece; a < std::min(assays, (piece + 1) * kAssaysPerPiece); ++a) {
          AppendAssay(a, target, primerSites, probeSites ? &*probeSites : nullptr, products[a], *FModels[slot],
                      made.Text, bases);
          made.Ends.push_back(made.Text.size());
          products[a] = {};
        }
        stage->Deliver(piece, std::move(made));
      },
      [&](std::size_t piece, TPieceText& made) {
        std::size_t from = 0;
        for (std::size_t i = 0; i < made.Ends.size(); ++i) {
          Take(piece * kAssaysPerPiece + i, std::string_view(made.Text).substr(from, made.Ends[i] - from), last);
          from = made.Ends[i];
        }
      });
  for (std::size_t piece = 0; piece < pieces; ++piece) stage->Add(1);
  stage->Start(FThreads - 1);
  stage->Finish();
}

void TPcrRun::SearchInTurn(const TTarget& target, bool last) {
  TOligoMismatch& model = *FModels[0];
  const TSites primerSites = FPrimers->Find(target, model);
  if (last) WriteHeader();
  std::optional<TSites> probeSites;
  std::string text;
  std::string bases;
  for (std::size_t a = 0; a < FAssays.size(); ++a) {
    const std::vector<TProduct> products = Products(a, primerSites);
    // The probes are searched only on a target where some product may hold them.
    if (!products.empty() && FOligos[a].Probe && !probeSites) probeSites = FProbes->Find(target, model);
    text.clear();
    AppendAssay(a, target, primerSites, probeSites ? &*probeSites : nullptr, products, model, text, bases);
    Take(a, text, last);
  }
}

void TPcrRun::SearchAlone(TRecordWork& work, std::size_t slot) const {
  TOligoMismatch& model = *FModels[slot];
  const TSites primerSites = FPrimers->Find(work.Target, model, true);
  std::optional<TSites> probeSites;
  std::string bases;
  for (std::size_t a = 0; a < FAssays.size(); ++a) {
    const std::vector<TProduct> products = Products(a, primerSites);
    if (products.empty()) continue;
    if (FOligos[a].Probe && !probeSites) probeSites = FProbes->Find(work.Target, model, true);
    std::string text;
    AppendAssay(a, work.Target, primerSites, probeSites ? &*probeSites : nullptr, products, model, text, bases);
    work.Texts.emplace_back(a, std::move(text));
  }
}

TPcrRun::TRecordWork& TPcrRun::Pending(std::size_t item) {
  const std::scoped_lock lock(FPendingLock);
  // Entries of a deque keep their place while others are added or the first removed.
  return *FPending[item - FFirstPending];
}

void TPcrRun::HandBackRecord(const std::exception_ptr& error) {
  std::unique_ptr<TRecordWork> work;
  {
    const std::scoped_lock lock(FPendingLock);
    work = std::move(FPending.front());
    FPending.pop_front();
    ++FFirstPending;
  }
  FWaitingBases -= work->Target.Length();
  if (error) std::rethrow_exception(error);
  for (auto& [a, text] : work->Texts) Take(a, text, false);
  FSpare.push_back(std::move(work));
}

void TPcrRun::Queue(const TTarget& loaded) {
  if (!FQueue) {
    // Every record handed over may be taken: the waiting below keeps them few.
    FQueue.emplace(
        std::numeric_limits<std::size_t>::max(),
        [this](std::size_t item, std::size_t slot) {
          std::exception_ptr error;
          try {
            SearchAlone(Pending(item), slot);
          } catch (...) {
            error = std::current_exception();
          }
          FQueue->Deliver(item, std::move(error));
        },
        [this](std::size_t, std::exception_ptr& error) { HandBackRecord(error); });
    // Those that cannot start leave their share to the others; the calling thread searches
    // too.
    const std::size_t running = FQueue->Start(FThreads - 1) + 1;
    FWindow = kRecordsPerThread * running;
    FBasesWindow = kWholeRecordsPerThread * std::max<std::int64_t>(FPrimers->Settings().WholeLength, 1) *
                   static_cast<std::int64_t>(running);
  }
  std::unique_ptr<TRecordWork> work;
  if (FSpare.empty()) {
    work = std::make_unique<TRecordWork>();
  } else {
    work = std::move(FSpare.back());
    FSpare.pop_back();
    work->Target.ClearBases();
    work->Texts.clear();
  }
  TTarget& target = work->Target;
  target.Number = loaded.Number;
  target.Name = loaded.Name;
  target.Source = loaded.Source;
  target.WithText = loaded.WithText;
  // The bases are copied into the room of a record taken back before: the loader's room stays
  // with the loader, so that a long record after the short ones is read without growing it.
  target.Packed.Append(loaded.Packed);
  target.Text = loaded.Text;
  FWaitingBases += target.Length();
  {
    const std::scoped_lock lock(FPendingLock);
    FPending.push_back(std::move(work));
  }
  FQueue->Add(1);
  FQueue->HandBackReady();
  FQueue->Drain(FWindow);
  // Long records make the bases the bound: the first waiting are taken back until the rest fit.
  while (FWaitingBases > FBasesWindow && FQueue->Waiting() > 1) FQueue->Drain(FQueue->Waiting() - 1);
}

void TPcrRun::Drain() {
  if (FQueue) FQueue->Finish();
}

}  // namespace dnasuite
