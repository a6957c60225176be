#include "search/TargetSearch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <utility>

#include "search/counting/HashTablaclass.h"
#include "search/counting/HitSearch.h"
#include "search/counting/LookupTable.h"
#include "seqmodel/PackedTarget.h"
#include "search/SiteEvaluation.h"
#include "search/counting/WordRules.h"
#include "seqmodel/DNAoligo.h"
#include "concurrency/OrderedStage.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

std::int32_t ChoosePHSize(std::int64_t dnaLength, std::int32_t mismatches) {
  if (dnaLength <= 600) return static_cast<std::int32_t>(std::max<std::int64_t>(dnaLength, 1));
  // One bucket serves about 300 target positions, or 220 when more than one mismatch
  // makes the hits denser; nearbyint rounds an exact half to the even neighbour.
  const double perBucket = mismatches <= 1 ? 300.0 : 220.0;
  const double buckets = std::nearbyint(static_cast<double>(dnaLength) / perBucket);
  return static_cast<std::int32_t>(std::clamp(buckets, 1.0, double{std::numeric_limits<std::int32_t>::max()}));
}

namespace {

// The final mismatch filter: which evaluated sites a probe's record reports.
bool Reported(TAllowed allowed, std::int32_t noMis, std::int32_t mismatches) {
  switch (allowed) {
    case TAllowed::ONLYDEFINED:
      return noMis == mismatches;
    case TAllowed::MINOREQUAL:
      return noMis <= mismatches;
    case TAllowed::ALLSITES:
      return true;
    case TAllowed::NONE:
      return false;
  }
  return false;
}

// Candidates evaluated at once when a probe has very many.
constexpr std::size_t kEvaluationBatch = std::size_t{1} << 16;

// Each batch leaves its most stable site; of those the first of the lowest free energy is
// the probe's most stable site, as if all candidates had been evaluated together.
void KeepMostStable(THybSitesList& hybSites) {
  const auto items = hybSites.Items();
  if (items.size() < 2) return;
  std::size_t best = 0;
  for (std::size_t i = 1; i < items.size(); ++i)
    if (items[i].G < items[best].G) best = i;
  THybSite site = items[best];
  hybSites.Clear();
  hybSites.Insert(std::move(site));
}

// The target's word tables, one per word size, each built when a probe first needs it
// and dropped once the last probe that needs it has been searched. Safe to use from
// several threads: a table is built by one of them while the others needing it wait.
class TWordTables {
 public:
  TWordTables(const TDNAClass& dna, const std::vector<std::int32_t>& wordSizes) : FDna(dna) {
    for (const std::int32_t w : wordSizes)
      if (w >= 0 && w <= TLookupTable::kMaxWordSize) ++FSlots[static_cast<std::size_t>(w)].Remaining;
  }

  std::shared_ptr<const TLookupTable> Acquire(std::int32_t wordSize) {
    TSlot& slot = FSlots.at(static_cast<std::size_t>(wordSize));
    const std::scoped_lock lock(slot.Mutex);
    if (!slot.Built) {
      auto table = std::make_shared<TLookupTable>(GetNumChains(wordSize));
      MakeLookupTable(FDna, wordSize, *table);
      slot.Table = std::move(table);
      slot.Built = true;
    }
    return slot.Table;
  }

  // One probe needing the table of wordSize is searched.
  void Release(std::int32_t wordSize) {
    TSlot& slot = FSlots.at(static_cast<std::size_t>(wordSize));
    const std::scoped_lock lock(slot.Mutex);
    if (slot.Remaining > 0 && --slot.Remaining == 0) slot.Table.reset();
  }

 private:
  struct TSlot {
    std::mutex Mutex;
    std::shared_ptr<const TLookupTable> Table;
    std::size_t Remaining = 0;
    bool Built = false;
  };
  const TDNAClass& FDna;
  std::array<TSlot, TLookupTable::kMaxWordSize + 1> FSlots;
};

// What every thread reads of the target.
struct TTarget {
  TDNAoligoMismatch& Dna;
  std::int64_t Length;
  std::int32_t PhSize;
  const TPackedTarget& Packed;  // only when some probe is searched for close sites
  bool PackedOnly;              // Dna holds no text: sites are read from Packed
  TWordTables& Tables;
  const TProbeIndex& Index;
  TSeedScanSites Seeded;  // the sites of the probes of method SEEDS
};

// Receives the outcome of the probe of an index as a piece of work completes it.
using TDone = std::function<void(std::size_t probe, TProbeOutcome&& outcome)>;

// A thread's own working storage, kept from probe to probe.
class TWorker {
 public:
  TWorker(const TWorker&) = delete;  // its evaluator refers to it
  TWorker& operator=(const TWorker&) = delete;
  // With a model of its own (a copy) when others run beside it, else the run's model.
  TWorker(TOligoMismatch& model, bool ownModel)
      : FOwned(ownModel ? std::make_unique<TOligoMismatch>(model) : nullptr), FModel(ownModel ? *FOwned : model) {}

  // Runs one piece of the plan: each of its probes' outcome goes to done, in the order
  // of the piece's probes.
  void Run(const TTarget& target, const TProbes& probes, const TSearchUnit& unit, const TSearchSettings& settings,
           const TDone& done);

 private:
  // One probe searched by a one-probe method.
  void SearchOne(const TTarget& target, std::size_t probeNumber, std::string_view probe, TSearchMethod method,
                 const TSearchSettings& settings, TProbeOutcome& outcome);
  // Evaluates the candidates left in sites (the earlier batches went through evaluate
  // already) and fills outcome from FHybSites.
  void Conclude(std::string_view probe, const TSearchSettings& settings, const TSitesSink& evaluate,
                TSitesList& sites, TProbeOutcome& outcome);
  // Fills outcome from the evaluated sites in FHybSites: the most stable one when only that
  // one is kept, then the final mismatch filter.
  void Finish(std::string_view probe, const TSearchSettings& settings, TProbeOutcome& outcome);

 public:
  // A probe of the seed scan with very many sites is evaluated in pieces, by several threads:
  // the sites from..from+count-1 of probe k (in search order), their evaluated sites (before
  // the choice of the most stable one and the final filter) in evaluated.
  void EvaluatePiece(const TTarget& target, std::size_t k, std::string_view probe, const TSearchSettings& settings,
                     std::size_t from, std::size_t count, std::vector<THybSite>& evaluated);
  // The outcome of such a probe from its pieces' evaluated sites, in piece order: the same
  // as one evaluation of all its sites.
  void ConcludePieces(std::string_view probe, const TSearchSettings& settings,
                      std::vector<std::vector<THybSite>>& pieces, TProbeOutcome& outcome);

 private:
  // The evaluation of a batch of probe's candidates on target, as a sink for the searches.
  // One sink serves every probe (it reads the probe from FEvaluated): made per probe, it
  // cost an allocation each, which a database of small targets times thousands of probes
  // felt.
  const TSitesSink& Evaluator(const TTarget& target, std::string_view probe, const TSearchSettings& settings);

  std::unique_ptr<TOligoMismatch> FOwned;
  TOligoMismatch& FModel;
  THashTablaclass FPosD;
  THashTablaclass FPosC;
  TSitesList FSites;
  THybSitesList FHybSites;
  struct TEvaluated {
    const TTarget* Target = nullptr;
    std::string_view Probe;
    const TSearchSettings* Settings = nullptr;
  } FEvaluated;
  TSitesSink FEvaluate;
};

void TWorker::Run(const TTarget& target, const TProbes& probes, const TSearchUnit& unit,
                  const TSearchSettings& settings, const TDone& done) {
  if (SearchesGroups(unit.Method)) {
    // A group method finds the candidates of all the piece's probes in one pass over the
    // target, each probe's list in the order the counting search gives; each list is then
    // evaluated as a one-probe method's would be.
    std::vector<TSitesList> candidates(unit.Probes.size());
    switch (unit.Method) {
      default:
        throw std::logic_error("target search: no group search for this method");
    }
    for (std::size_t i = 0; i < unit.Probes.size(); ++i) {
      const std::string_view probe = probes[unit.Probes[i]];
      TProbeOutcome outcome;
      outcome.Method = unit.Method;
      FHybSites.Clear();
      const TSitesSink& evaluate = Evaluator(target, probe, settings);
      Conclude(probe, settings, evaluate, candidates[i], outcome);
      done(unit.Probes[i], std::move(outcome));
    }
    return;
  }
  for (const std::size_t k : unit.Probes) {
    TProbeOutcome outcome;
    SearchOne(target, k, probes[k], unit.Method, settings, outcome);
    done(k, std::move(outcome));
  }
}

const TSitesSink& TWorker::Evaluator(const TTarget& target, std::string_view probe,
                                    const TSearchSettings& settings) {
  FEvaluated = {&target, probe, &settings};
  if (!FEvaluate)
    FEvaluate = [this](TSitesList& batch) {
      const TTarget& on = *FEvaluated.Target;
      const TSearchSettings& with = *FEvaluated.Settings;
      if (on.PackedOnly)
        EvaluateSites(on.Packed, on.Dna, FModel, batch, FEvaluated.Probe, with.Mismatches, with.GCutoff, with.Allowed,
                      with.ResultStorage, FHybSites);
      else
        EvaluateSites(on.Dna, FModel, batch, FEvaluated.Probe, with.Mismatches, with.GCutoff, with.Allowed,
                      with.ResultStorage, FHybSites);
      batch.Clear();
    };
  return FEvaluate;
}

void TWorker::SearchOne(const TTarget& target, std::size_t probeNumber, std::string_view probe,
                        TSearchMethod method, const TSearchSettings& settings, TProbeOutcome& outcome) {
  outcome.Method = method;
  outcome.Sites.clear();
  if (method == TSearchMethod::CONTROL || method == TSearchMethod::SKIPPED) return;
  FSites.Clear();
  FHybSites.Clear();
  const TSitesSink& evaluate = Evaluator(target, probe, settings);
  if (method == TSearchMethod::SEEDS) {
    // Found already by the target's seed scan: evaluated a batch at a time like the
    // counting search's candidates.
    const auto seeded = static_cast<std::size_t>(target.Index.SeedIndexOf(probeNumber));
    const std::size_t count = target.Seeded.Count(seeded);
    for (std::size_t from = 0; from < count; from += kEvaluationBatch) {
      target.Seeded.AppendTo(seeded, from, kEvaluationBatch, FSites);
      if (from + kEvaluationBatch < count) evaluate(FSites);
    }
    Conclude(probe, settings, evaluate, FSites, outcome);
    return;
  }
  const std::int32_t mismatches = settings.Mismatches;
  const auto probeLen = static_cast<std::int32_t>(probe.size());
  const std::int32_t wordSize = CalculateWordSize(probeLen, mismatches);
  const std::int32_t hitCutoff = CalculateHitCutoff(probeLen, wordSize, mismatches);
  {
    const std::shared_ptr<const TLookupTable> table = target.Tables.Acquire(wordSize);
    // A probe with a word size of 0 has every start of the target as a candidate: they
    // are evaluated a batch at a time instead of being held all at once.
    if (method != TSearchMethod::CLOSE ||
        !HashProbeClose(target.Packed, probe, wordSize, *table, target.Length, hitCutoff, mismatches,
                        settings.Strand, FSites))
      HashProbe(FPosD, FPosC, target.PhSize, probe, wordSize, *table, target.Length, hitCutoff, settings.Strand,
                FSites, kEvaluationBatch, evaluate);
  }
  target.Tables.Release(wordSize);
  Conclude(probe, settings, evaluate, FSites, outcome);
}

void TWorker::Conclude(std::string_view probe, const TSearchSettings& settings, const TSitesSink& evaluate,
                       TSitesList& sites, TProbeOutcome& outcome) {
  evaluate(sites);
  Finish(probe, settings, outcome);
}

void TWorker::EvaluatePiece(const TTarget& target, std::size_t k, std::string_view probe,
                            const TSearchSettings& settings, std::size_t from, std::size_t count,
                            std::vector<THybSite>& evaluated) {
  FSites.Clear();
  FHybSites.Clear();
  const TSitesSink& evaluate = Evaluator(target, probe, settings);
  const auto seeded = static_cast<std::size_t>(target.Index.SeedIndexOf(k));
  for (std::size_t done = 0; done < count; done += kEvaluationBatch) {
    target.Seeded.AppendTo(seeded, from + done, std::min(kEvaluationBatch, count - done), FSites);
    evaluate(FSites);
  }
  evaluated = FHybSites.TakeItems();
}

void TWorker::ConcludePieces(std::string_view probe, const TSearchSettings& settings,
                             std::vector<std::vector<THybSite>>& pieces, TProbeOutcome& outcome) {
  outcome.Method = TSearchMethod::SEEDS;
  outcome.Sites.clear();
  FHybSites.Clear();
  for (std::vector<THybSite>& piece : pieces)
    for (THybSite& site : piece) FHybSites.Insert(std::move(site));
  Finish(probe, settings, outcome);
}

void TWorker::Finish(std::string_view probe, const TSearchSettings& settings, TProbeOutcome& outcome) {
  if (settings.ResultStorage == TResultStorage::RSMORESTABLESITE) KeepMostStable(FHybSites);
  // Every site passes when no count could exceed the limit: no need to count. The sites are
  // moved, not copied: each holds its text.
  const std::int32_t mismatches = settings.Mismatches;
  const bool passesAll =
      settings.Allowed == TAllowed::ALLSITES ||
      (settings.Allowed == TAllowed::MINOREQUAL && std::int64_t{mismatches} >= static_cast<std::int64_t>(probe.size()));
  std::vector<THybSite> sites = FHybSites.TakeItems();
  if (!passesAll)
    std::erase_if(sites, [&](const THybSite& site) {
      return !Reported(settings.Allowed, Compare(probe, site.Sequence), mismatches);
    });
  if (outcome.Sites.empty())
    outcome.Sites = std::move(sites);
  else
    std::move(sites.begin(), sites.end(), std::back_inserter(outcome.Sites));
}

// Sites of a seed-scan probe evaluated by one thread at a time: a probe with more (a repeat
// family's, tens of thousands of sites) is evaluated in pieces of this many by all threads.
constexpr std::size_t kPieceSites = 4096;
// Largest room of a written line kept for another (a probe's record with thousands of sites
// is rare enough to be freed).
constexpr std::size_t kSpareLineRoom = std::size_t{256} << 10;
// Room of a string that holds no memory of its own.
const std::size_t kShortLine = std::string().capacity();

// The pieces of a plan run by several threads, their outcomes handed back in probe order on
// the calling thread (see TOrderedStage): a probe is an item; a piece of the plan is a piece
// of work, or a probe with very many sites of the seed scan is split into pieces of sites.
class TParallelRun {
 public:
  TParallelRun(const TTarget& target, const TProbes& probes, const TSearchPlan& plan, const TSearchSettings& settings,
               const TOutcomePrepare& prepare, std::size_t threads)
      : FTarget(target),
        FPrepare(prepare),
        FProbes(probes),
        FPlan(plan),
        FSettings(settings),
        FSplits(probes.size()),
        FAhead(settings.AheadPerThread > std::numeric_limits<std::size_t>::max() / std::max<std::size_t>(threads, 1)
                   ? std::numeric_limits<std::size_t>::max()
                   : settings.AheadPerThread * threads),
        FWorkers(threads),
        FSpares(threads) {
    for (std::size_t u = 0; u < plan.Units.size(); ++u) {
      const TSearchUnit& unit = plan.Units[u];
      std::size_t count = 0;
      if (unit.Method == TSearchMethod::SEEDS && unit.Probes.size() == 1)
        count = target.Seeded.Count(static_cast<std::size_t>(target.Index.SeedIndexOf(unit.Probes[0])));
      if (count <= 2 * kPieceSites) {
        FItems.push_back({u, 0, 0, 0});
        FLayout.emplace_back(1, unit.Probes.size());
      } else {
        const std::size_t pieces = (count + kPieceSites - 1) / kPieceSites;
        TSplit& split = FSplits[unit.Probes[0]];
        split.Evaluated.resize(pieces);
        split.Left = pieces;
        for (std::size_t piece = 0; piece < pieces; ++piece)
          FItems.push_back({u, piece * kPieceSites, std::min(kPieceSites, count - piece * kPieceSites), piece + 1});
        FLayout.emplace_back(pieces, 1);
      }
    }
  }

  // With up to `threads` threads in all: the calling one and threads - 1 more, those that
  // start (the calling thread takes pieces too, so any number of them does all the work).
  void Run(std::size_t threads, const TOutcomeSink& sink) {
    TOrderedStage<TProbeOutcome> stage(
        FAhead, [this](std::size_t piece, std::size_t slot) { RunItem(piece, slot); },
        [this, &sink](std::size_t k, TProbeOutcome& outcome) { HandBack(k, outcome, sink); });
    FStage = &stage;
    for (const auto& [pieces, items] : FLayout) stage.Add(pieces, items);
    stage.Start(threads - 1);
    stage.Finish();
  }

 private:
  // One piece a thread takes: a piece of the plan, or a piece of the sites of a probe
  // evaluated in pieces (Piece > 0: the Piece-th, sites From..From+Count-1).
  struct TItem {
    std::size_t Unit;
    std::size_t From;
    std::size_t Count;
    std::size_t Piece;
  };
  // A probe evaluated in pieces: each piece's evaluated sites, and how many are not done.
  struct TSplit {
    std::vector<std::vector<THybSite>> Evaluated;
    std::atomic<std::size_t> Left{0};
  };

  // Hands the outcome of probe k to the sink, then keeps the room of its line for a thread's
  // next outcome: a line freed here would be freed into the memory of the thread that made
  // it, and wait for that thread's own allocations (the threads would take turns at it, by
  // the thousand).
  void HandBack(std::size_t k, TProbeOutcome& outcome, const TOutcomeSink& sink) {
    sink(k, outcome);
    if (outcome.Prepared.capacity() <= kShortLine || outcome.Prepared.capacity() > kSpareLineRoom) return;
    const std::scoped_lock lock(FSpareMutex);
    if (FSpareLines.size() < FAhead) FSpareLines.push_back(std::move(outcome.Prepared));
  }

  // Delivers the outcome of probe k, prepared in spare, the room of a line handed back (when
  // there is one); spare then takes the next such line, for the thread's next outcome.
  void Post(std::size_t k, TProbeOutcome&& outcome, std::string& spare) {
    if (FPrepare) {
      outcome.Prepared.swap(spare);
      outcome.Prepared.clear();
      FPrepare(k, outcome);
    }
    // An empty site list is let go here too, by the thread that made it.
    if (outcome.Sites.empty()) outcome.Sites = {};
    FStage->Deliver(k, std::move(outcome));
    if (spare.capacity() <= kShortLine) {
      const std::scoped_lock lock(FSpareMutex);
      if (!FSpareLines.empty()) {
        spare = std::move(FSpareLines.back());
        FSpareLines.pop_back();
      }
    }
  }

  // Runs piece number taken on the thread of slot, with that thread's storage (made there).
  void RunItem(std::size_t taken, std::size_t slot) {
    std::optional<TWorker>& own = FWorkers[slot];
    if (!own) own.emplace(FTarget.Dna.Oligo(), true);
    TWorker& worker = *own;
    std::string& spare = FSpares[slot];
    const TDone post = [this, &spare](std::size_t k, TProbeOutcome&& outcome) { Post(k, std::move(outcome), spare); };
    const TItem& item = FItems[taken];
    if (item.Piece == 0) {
      worker.Run(FTarget, FProbes, FPlan.Units[item.Unit], FSettings, post);
      return;
    }
    const std::size_t k = FPlan.Units[item.Unit].Probes[0];
    TSplit& split = FSplits[k];
    worker.EvaluatePiece(FTarget, k, FProbes[k], FSettings, item.From, item.Count, split.Evaluated[item.Piece - 1]);
    // The last piece done sees every other piece's sites.
    if (split.Left.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The probe's outcome from all of them, in order.
    TProbeOutcome outcome;
    worker.ConcludePieces(FProbes[k], FSettings, split.Evaluated, outcome);
    split.Evaluated = {};
    post(k, std::move(outcome));
  }

  const TTarget& FTarget;
  const TOutcomePrepare& FPrepare;
  const TProbes& FProbes;
  const TSearchPlan& FPlan;
  const TSearchSettings& FSettings;
  std::vector<TItem> FItems;
  std::vector<std::pair<std::size_t, std::size_t>> FLayout;  // per unit: its pieces, its probes
  std::vector<TSplit> FSplits;  // per probe; used by those evaluated in pieces
  std::size_t FAhead;
  std::vector<std::optional<TWorker>> FWorkers;  // per thread slot
  std::vector<std::string> FSpares;              // per thread slot: the room for its next line
  std::mutex FSpareMutex;
  std::vector<std::string> FSpareLines;  // written lines, their room kept for the next ones
  TOrderedStage<TProbeOutcome>* FStage = nullptr;
};

}  // namespace

bool TProbeIndex::NeedsText(const TProbes& probes, const TSearchSettings& settings) {
  return std::any_of(probes.begin(), probes.end(), [&settings](const std::string& probe) {
    const TSearchMethod method = ChooseMethod(probe, settings, 0);
    return method != TSearchMethod::SEEDS && method != TSearchMethod::CONTROL && method != TSearchMethod::SKIPPED;
  });
}

TProbeIndex::TProbeIndex(const TProbes& probes, const TSearchSettings& settings)
    : FSeedIndex(probes.size(), -1),
      FNeedsText(NeedsText(probes, settings)),
      FSeeds([&] {
        // Which probes the seed scan searches does not depend on the target.
        std::vector<TSeedScanProbe> seeded;
        for (std::size_t k = 0; k < probes.size(); ++k) {
          const TSearchMethod method = ChooseMethod(probes[k], settings, 0);
          if (method != TSearchMethod::SEEDS) continue;
          const auto probeLen = static_cast<std::int32_t>(probes[k].size());
          const std::int32_t wordSize = CalculateWordSize(probeLen, settings.Mismatches);
          FSeedIndex[k] = static_cast<std::int64_t>(seeded.size());
          seeded.push_back({probes[k], wordSize, CalculateHitCutoff(probeLen, wordSize, settings.Mismatches)});
        }
        return TSeedScan(seeded, settings.Mismatches, settings.Strand);
      }()),
      FPlan(PlanTarget(probes, settings, 0)) {}

void SearchTarget(TDNAoligoMismatch& dna, const TProbes& probes, const TSearchSettings& settings,
                  const TOutcomeSink& sink) {
  SearchTarget(dna, probes, settings, TProbeIndex(probes, settings), sink);
}

namespace {

// The search of every probe on the target of dna, or on given when the target is held
// packed only.
void Search(TDNAoligoMismatch& dna, const TPackedTarget* given, const TProbes& probes,
            const TSearchSettings& settings, const TProbeIndex& index, const TOutcomeSink& sink,
            const TOutcomePrepare& prepare) {
  if (index.Probes() != probes.size())
    throw std::invalid_argument("target search: probe index of " + std::to_string(index.Probes()) +
                                " probes for " + std::to_string(probes.size()) + " probes");

  const std::int64_t length = given != nullptr ? given->Length() : dna.GetDNALength();
  const TSearchPlan& plan = index.Plan();
  const auto uses = [&plan](TSearchMethod method) {
    return std::any_of(plan.Units.begin(), plan.Units.end(), [method](const TSearchUnit& u) { return u.Method == method; });
  };
  const bool seeds = uses(TSearchMethod::SEEDS);
  const bool wordTables =
      std::any_of(plan.WordSizes.begin(), plan.WordSizes.end(), [](std::int32_t w) { return w >= 0; });
  // The word tables are built on the text: a target held packed only gets its text back
  // first when some probe needs one.
  if (given != nullptr && wordTables) dna.SetSequence(given->Text());
  const bool packedOnly = given != nullptr && !wordTables;
  TWordTables tables(dna, plan.WordSizes);

  std::size_t searched = 0;
  for (const TSearchUnit& unit : plan.Units)
    if (unit.Method != TSearchMethod::CONTROL && unit.Method != TSearchMethod::SKIPPED) searched += unit.Probes.size();
  // Starting threads costs tens of microseconds each: a small target (a gene among
  // thousands) is searched faster by the calling thread alone.
  const bool small = static_cast<double>(length) * static_cast<double>(searched) < settings.SmallWork;
  const std::size_t threads =
      small ? 1
            : std::min<std::size_t>(static_cast<std::size_t>(std::max(settings.Threads, 1)),
                                    std::max<std::size_t>(searched, 1));

  // The packed target serves the close-site searches; the seed scan runs over it at once,
  // its stretches spread over the threads (the only part of the work split that way).
  const std::int32_t stretches = small ? 1 : std::max(settings.Threads, 1);
  const TPackedTarget packed = given == nullptr && (uses(TSearchMethod::CLOSE) || seeds)
                                   ? TPackedTarget(dna.Sequence(), stretches)
                                   : TPackedTarget();
  const TPackedTarget& bases = given != nullptr ? *given : packed;
  TSeedScanSites seeded = seeds ? index.Seeds().Find(bases, stretches) : TSeedScanSites();
  const TTarget target{dna,        length, ChoosePHSize(length, settings.Mismatches), bases, packedOnly, tables,
                       index,      std::move(seeded)};
  if (threads > 1) {
    TParallelRun(target, probes, plan, settings, prepare, threads).Run(threads, sink);
    return;
  }

  // One thread: the pieces in order on the calling thread, with the run's own model.
  TWorker worker(dna.Oligo(), false);
  std::vector<std::optional<TProbeOutcome>> outcomes(probes.size());
  std::size_t next = 0;
  for (const TSearchUnit& unit : plan.Units) {
    worker.Run(target, probes, unit, settings, [&](std::size_t k, TProbeOutcome&& outcome) {
      if (prepare) prepare(k, outcome);
      outcomes[k] = std::move(outcome);
    });
    for (; next < outcomes.size() && outcomes[next]; ++next) {
      sink(next, *outcomes[next]);
      outcomes[next].reset();
    }
  }
}

}  // namespace

void SearchTarget(TDNAoligoMismatch& dna, const TProbes& probes, const TSearchSettings& settings,
                  const TProbeIndex& index, const TOutcomeSink& sink, const TOutcomePrepare& prepare) {
  Search(dna, nullptr, probes, settings, index, sink, prepare);
}

void SearchTarget(TDNAoligoMismatch& dna, const TPackedTarget& bases, const TProbes& probes,
                  const TSearchSettings& settings, const TProbeIndex& index, const TOutcomeSink& sink,
                  const TOutcomePrepare& prepare) {
  Search(dna, &bases, probes, settings, index, sink, prepare);
}

}  // namespace dnasuite
