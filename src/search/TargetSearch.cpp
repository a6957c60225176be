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
#include "seqmodel/Target.h"
#include "concurrency/OrderedStage.h"
#include "thermo/OligoMismatch.h"
#include "thermo/ProbeDuplexes.h"

namespace dnasuite {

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
  // The tables of the probes of plan that read one, built on text.
  TWordTables(std::string_view text, const TSearchPlan& plan) : FText(text) {
    // A plan without such probes (a database searched by seeds) has nothing to count, for
    // each of its records.
    if (!plan.ReadsWordTables()) return;
    for (const TSearchUnit& unit : plan.Units)
      if (ReadsWordTable(unit.Method) && unit.WordSize >= 0 && unit.WordSize <= TLookupTable::kMaxWordSize)
        ++FSlots[static_cast<std::size_t>(unit.WordSize)].Remaining;
  }

  std::shared_ptr<const TLookupTable> Acquire(std::int32_t wordSize) {
    TSlot& slot = FSlots.at(static_cast<std::size_t>(wordSize));
    const std::scoped_lock lock(slot.Mutex);
    if (!slot.Built) {
      auto table = std::make_shared<TLookupTable>(GetNumChains(wordSize));
      MakeLookupTable(FText, wordSize, *table);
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
  std::string_view FText;
  std::array<TSlot, TLookupTable::kMaxWordSize + 1> FSlots;
};

// What every thread reads of the target being searched.
struct TSearched {
  const TTarget& Target;  // its bases, as the evaluation reads them
  TOligoMismatch& Model;  // the run's model, copied by each thread of several
  std::int64_t Length;
  std::int32_t Buckets;         // of the counting search's position tables
  const TPackedTarget& Packed;  // only when some probe is searched for close sites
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

  // Runs one piece of the plan: its probe's outcome goes to done.
  void Run(const TSearched& target, const TProbes& probes, const TSearchUnit& unit, const TSearchSettings& settings,
           const TDone& done);

 private:
  // The search of one probe by the method of its unit.
  void SearchOne(const TSearched& target, std::string_view probe, const TSearchUnit& unit,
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
  void EvaluatePiece(const TSearched& target, std::size_t k, std::string_view probe, const TSearchSettings& settings,
                     std::size_t from, std::size_t count, std::vector<THybSite>& evaluated);
  // The outcome of such a probe from its pieces' evaluated sites, in piece order: the same
  // as one evaluation of all its sites.
  void ConcludePieces(std::string_view probe, const TSearchSettings& settings,
                      std::vector<std::vector<THybSite>>& pieces, TProbeOutcome& outcome);

 private:
  // The evaluation of a batch of probe's candidates on target, as a sink for the searches.
  // One sink serves every probe (it reads the probe from FEvaluated): made per probe, it
  // would cost an allocation each, which a database of small targets times thousands of
  // probes feels.
  const TSitesSink& Evaluator(const TSearched& target, std::string_view probe, const TSearchSettings& settings);

  std::unique_ptr<TOligoMismatch> FOwned;
  TOligoMismatch& FModel;
  TProbeDuplexes FDuplexes;
  THashTablaclass FPosD;
  THashTablaclass FPosC;
  TSitesList FSites;
  THybSitesList FHybSites;
  struct TEvaluated {
    const TSearched* Target = nullptr;
    std::string_view Probe;
    const TSearchSettings* Settings = nullptr;
    // Sites may come back without their texts (TSearchSettings::SiteTexts), and the lowest
    // free energy kept so far among the probe's sites.
    bool DropTexts = false;
    double Lowest = 0.0;
  } FEvaluated;
  TSitesSink FEvaluate;
};

void TWorker::Run(const TSearched& target, const TProbes& probes, const TSearchUnit& unit,
                  const TSearchSettings& settings, const TDone& done) {
  TProbeOutcome outcome;
  // Most probes of a database search have no site on a given record: their empty outcome is
  // handed back without touching the worker's storage (per probe and record, it adds up).
  if (unit.Method == TSearchMethod::SEEDS &&
      target.Seeded.Count(static_cast<std::size_t>(target.Index.SeedIndexOf(unit.Probe))) == 0) {
    outcome.Method = TSearchMethod::SEEDS;
    done(unit.Probe, std::move(outcome));
    return;
  }
  SearchOne(target, probes[unit.Probe], unit, settings, outcome);
  done(unit.Probe, std::move(outcome));
}

const TSitesSink& TWorker::Evaluator(const TSearched& target, std::string_view probe,
                                    const TSearchSettings& settings) {
  // Only under `atmost` does every evaluated site stay to the end (Finish drops none), so
  // that the lowest free energy so far is that of a site the caller gets.
  const bool dropTexts = !settings.SiteTexts && settings.Allowed == TAllowed::MINOREQUAL &&
                         std::none_of(probe.begin(), probe.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  FEvaluated = {&target, probe, &settings, dropTexts, std::numeric_limits<double>::infinity()};
  if (!FEvaluate)
    FEvaluate = [this](TSitesList& batch) {
      const TSearched& on = *FEvaluated.Target;
      const TSearchSettings& with = *FEvaluated.Settings;
      EvaluateSites(on.Target, FModel, FDuplexes, batch, FEvaluated.Probe, with.Mismatches, with.GCutoff, with.Allowed,
                    with.ResultStorage, FHybSites, with.Iupac, FEvaluated.DropTexts ? &FEvaluated.Lowest : nullptr);
      batch.Clear();
    };
  return FEvaluate;
}

void TWorker::SearchOne(const TSearched& target, std::string_view probe, const TSearchUnit& unit,
                        const TSearchSettings& settings, TProbeOutcome& outcome) {
  const TSearchMethod method = unit.Method;
  outcome.Method = method;
  outcome.Sites.clear();
  if (method == TSearchMethod::CONTROL || method == TSearchMethod::SKIPPED) return;
  FSites.Clear();
  FHybSites.Clear();
  const TSitesSink& evaluate = Evaluator(target, probe, settings);
  if (method == TSearchMethod::SEEDS) {
    // Found already by the target's seed scan: evaluated a batch at a time like the
    // counting search's candidates.
    const auto seeded = static_cast<std::size_t>(target.Index.SeedIndexOf(unit.Probe));
    const std::size_t count = target.Seeded.Count(seeded);
    for (std::size_t from = 0; from < count; from += kEvaluationBatch) {
      target.Seeded.AppendTo(seeded, from, kEvaluationBatch, FSites);
      if (from + kEvaluationBatch < count) evaluate(FSites);
    }
    Conclude(probe, settings, evaluate, FSites, outcome);
    return;
  }
  {
    const std::shared_ptr<const TLookupTable> table = target.Tables.Acquire(unit.WordSize);
    if (method == TSearchMethod::CLOSE) {
      if (!FindCloseSites(target.Packed, probe, unit.WordSize, *table, target.Length, unit.HitCutoff,
                          settings.Mismatches, settings.Strand, FSites))
        throw std::logic_error("target search: the close-site search declined probe " + std::string(probe));
    } else {
      // A probe with a word size of 0 has every start of the target as a candidate: they
      // are evaluated a batch at a time instead of being held all at once.
      HashProbe(FPosD, FPosC, target.Buckets, probe, unit.WordSize, *table, target.Length, unit.HitCutoff,
                settings.Strand, FSites, kEvaluationBatch, evaluate);
    }
  }
  target.Tables.Release(unit.WordSize);
  Conclude(probe, settings, evaluate, FSites, outcome);
}

void TWorker::Conclude(std::string_view probe, const TSearchSettings& settings, const TSitesSink& evaluate,
                       TSitesList& sites, TProbeOutcome& outcome) {
  evaluate(sites);
  Finish(probe, settings, outcome);
}

void TWorker::EvaluatePiece(const TSearched& target, std::size_t k, std::string_view probe,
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
  const bool iupac = settings.Iupac && IsDegenerateProbe(probe);
  if (!passesAll)
    std::erase_if(sites, [&](const THybSite& site) {
      const std::int32_t noMis = site.Mismatches >= 0 ? site.Mismatches
                                 : iupac                ? CompareIupac(probe, site.Sequence)
                                                        : Compare(probe, site.Sequence);
      return !Reported(settings.Allowed, noMis, mismatches);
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
  TParallelRun(const TSearched& target, const TProbes& probes, const TSearchPlan& plan, const TSearchSettings& settings,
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
      if (unit.Method == TSearchMethod::SEEDS)
        count = target.Seeded.Count(static_cast<std::size_t>(target.Index.SeedIndexOf(unit.Probe)));
      if (count <= 2 * kPieceSites) {
        FItems.push_back({u, 0, 0, 0});
        FLayout.emplace_back(1, 1);
      } else {
        const std::size_t pieces = (count + kPieceSites - 1) / kPieceSites;
        TSplit& split = FSplits[unit.Probe];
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
    if (!own) own.emplace(FTarget.Model, true);
    TWorker& worker = *own;
    std::string& spare = FSpares[slot];
    const TDone post = [this, &spare](std::size_t k, TProbeOutcome&& outcome) { Post(k, std::move(outcome), spare); };
    const TItem& item = FItems[taken];
    if (item.Piece == 0) {
      worker.Run(FTarget, FProbes, FPlan.Units[item.Unit], FSettings, post);
      return;
    }
    const std::size_t k = FPlan.Units[item.Unit].Probe;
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

  const TSearched& FTarget;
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
  return std::any_of(probes.begin(), probes.end(),
                     [&settings](const std::string& probe) { return ReadsWordTable(ChooseMethod(probe, settings)); });
}

TProbeIndex::TProbeIndex(const TProbes& probes, const TSearchSettings& settings)
    : FPlan(PlanSearch(probes, settings)), FSeedIndex(probes.size(), -1), FSeeds([&] {
        // A degenerate probe is searched as all its variants, all held here before the scan
        // views them (it packs them as it is built).
        std::vector<std::string> allVariants;
        std::vector<std::size_t> variantsOf;
        for (const TSearchUnit& unit : FPlan.Units) {
          if (unit.Method != TSearchMethod::SEEDS || !unit.Degenerate) continue;
          variantsOf.push_back(allVariants.size());
          std::vector<std::string> variants = ProbeVariants(probes[unit.Probe]);
          std::move(variants.begin(), variants.end(), std::back_inserter(allVariants));
        }
        variantsOf.push_back(allVariants.size());
        const bool expanded = !allVariants.empty();
        std::vector<TSeedScanProbe> seeded;
        std::size_t degenerate = 0;
        for (const TSearchUnit& unit : FPlan.Units) {
          if (unit.Method != TSearchMethod::SEEDS) continue;
          FSeedIndex[unit.Probe] = expanded ? static_cast<std::int64_t>(FGroups.size())
                                            : static_cast<std::int64_t>(seeded.size());
          if (expanded) FGroups.push_back(seeded.size());
          if (!unit.Degenerate) {
            seeded.push_back({probes[unit.Probe], unit.WordSize, unit.HitCutoff});
            continue;
          }
          for (std::size_t v = variantsOf[degenerate]; v < variantsOf[degenerate + 1]; ++v)
            seeded.push_back({allVariants[v], unit.WordSize, unit.HitCutoff});
          ++degenerate;
        }
        if (expanded) FGroups.push_back(seeded.size());
        return TSeedScan(seeded, settings.Mismatches, settings.Strand, settings.SeedJoinProbes,
                         settings.SeedPieceProbes, settings.Threads);
      }()) {
  for (const TSearchUnit& unit : FPlan.Units)
    (unit.Method == TSearchMethod::SEEDS ? FSeededProbes : FOtherProbes).push_back(unit.Probe);
}

TSeedScanSites TProbeIndex::SeededSites(TSeedScanSites&& found) const {
  return FGroups.empty() ? std::move(found) : found.Merged(FGroups);
}

void SearchTarget(const TTarget& target, TOligoMismatch& model, const TProbes& probes,
                  const TSearchSettings& settings, const TProbeIndex& index, const TOutcomeSink& sink,
                  const TOutcomePrepare& prepare) {
  if (index.Probes() != probes.size())
    throw std::invalid_argument("target search: probe index of " + std::to_string(index.Probes()) +
                                " probes for " + std::to_string(probes.size()) + " probes");

  const std::int64_t length = target.Length();
  const TSearchPlan& plan = index.Plan();
  const bool seeds = plan.Uses(TSearchMethod::SEEDS);
  // The word tables are built on the text: a target held packed gets its text back first
  // when some probe needs one.
  const std::string text = !target.WithText && plan.ReadsWordTables() ? target.Packed.Text() : std::string();
  TWordTables tables(target.WithText ? std::string_view(target.Text) : std::string_view(text), plan);

  const std::size_t searched = plan.Searched();
  // Starting threads costs tens of microseconds each: a small target (a gene among
  // thousands) is searched faster by the calling thread alone.
  const bool small = static_cast<double>(length) * static_cast<double>(searched) < settings.SmallWork;
  const std::size_t threads =
      small ? 1
            : std::min<std::size_t>(static_cast<std::size_t>(std::max(settings.Threads, 1)),
                                    std::max<std::size_t>(searched, 1));

  // The packed bases serve the close-site searches; the seed scan runs over them at once,
  // its stretches spread over the threads (the only part of the work split that way). A
  // target held as text is packed for them here.
  const std::int32_t stretches = small ? 1 : std::max(settings.Threads, 1);
  const TPackedTarget packed = target.WithText && (plan.Uses(TSearchMethod::CLOSE) || seeds)
                                   ? TPackedTarget(target.Text, stretches)
                                   : TPackedTarget();
  const TPackedTarget& bases = target.WithText ? packed : target.Packed;
  TSeedScanSites seeded = seeds ? index.SeededSites(index.Seeds().Find(bases, stretches)) : TSeedScanSites();
  const TSearched searchedTarget{target, model,  length, HitTableBuckets(length, settings.Mismatches),
                                 bases,  tables, index,  std::move(seeded)};
  if (threads > 1) {
    TParallelRun(searchedTarget, probes, plan, settings, prepare, threads).Run(threads, sink);
    return;
  }

  // One thread: the plan's units (one a probe, in probe order) on the calling thread, with the
  // run's own model, each outcome handed to the sink as it is made.
  TWorker worker(model, false);
  const TDone handBack = [&](std::size_t k, TProbeOutcome&& outcome) {
    if (prepare) prepare(k, outcome);
    sink(k, outcome);
  };
  if (!settings.HandBackEmpty) {
    // Only the probes of the seed scan with a site, with the others in probe order.
    const std::vector<std::size_t>& seededProbes = index.SeededProbes();
    const std::vector<std::size_t>& others = index.OtherProbes();
    const std::vector<std::uint32_t>& withSites = searchedTarget.Seeded.WithSites();
    // The probes with a site lie anywhere in the per-probe arrays, which the scan and the
    // evaluation of the record before have pushed out of the cache: what each one's search
    // reads first (its unit, its place, its text) is asked for all at once, so that the
    // memory serves these together rather than one miss after another.
    for (const std::uint32_t i : withSites) {
      const std::size_t k = seededProbes[i];
      __builtin_prefetch(plan.Units.data() + k);
      __builtin_prefetch(probes.data() + k);
      index.PrefetchSeedIndex(k);
    }
    for (const std::uint32_t i : withSites) __builtin_prefetch(probes[seededProbes[i]].data());
    std::size_t other = 0;
    for (const std::uint32_t i : withSites) {
      const std::size_t k = seededProbes[i];
      for (; other < others.size() && others[other] < k; ++other)
        worker.Run(searchedTarget, probes, plan.Units[others[other]], settings, handBack);
      worker.Run(searchedTarget, probes, plan.Units[k], settings, handBack);
    }
    for (; other < others.size(); ++other)
      worker.Run(searchedTarget, probes, plan.Units[others[other]], settings, handBack);
    return;
  }
  // The outcome of a probe the seed scan found nowhere on the target: most probes of a
  // database of short records, for each record.
  TProbeOutcome noSite;
  noSite.Method = TSearchMethod::SEEDS;
  // The seed scan's probes come in the units' order: the next one with a site is followed
  // along instead of being looked up for each.
  const std::vector<std::uint32_t>& withSites = searchedTarget.Seeded.WithSites();
  std::size_t nextWith = 0;
  for (const TSearchUnit& unit : plan.Units) {
    if (unit.Method == TSearchMethod::SEEDS) {
      const auto place = static_cast<std::size_t>(index.SeedIndexOf(unit.Probe));
      while (nextWith < withSites.size() && withSites[nextWith] < place) ++nextWith;
      if (nextWith == withSites.size() || withSites[nextWith] != place) {
        sink(unit.Probe, noSite);
        continue;
      }
    }
    worker.Run(searchedTarget, probes, unit, settings, handBack);
  }
}

}  // namespace dnasuite
