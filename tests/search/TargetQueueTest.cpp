#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "search/Method.h"
#include "search/SearchTypes.h"
#include "search/TargetQueue.h"
#include "search/TargetSearch.h"
#include "seqmodel/PackedTarget.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {
namespace {

std::unique_ptr<TOligoMismatch> Model() {
  return TOligoMismatch::Create(DNASUITE_ENERGY_DIR "/NNdata2.thm", DNASUITE_ENERGY_DIR "/InitialVal.thm");
}

std::string RandomBases(std::size_t length, std::mt19937& random) {
  std::string bases(length, 'A');
  for (char& c : bases) c = "ACGT"[random() & 3U];
  return bases;
}

// What a target's search leaves to write, as the queue keeps it: the outcomes of the probes
// with sites, in probe order, found by one thread searching the target by itself.
std::vector<std::pair<std::size_t, TProbeOutcome>> Alone(const std::string& bases, TOligoMismatch& model,
                                                         const TProbes& probes, TSearchSettings settings,
                                                         const TProbeIndex& index) {
  settings.Threads = 1;
  TTarget target;
  target.Packed = TPackedTarget(bases);
  std::vector<std::pair<std::size_t, TProbeOutcome>> kept;
  SearchTarget(target, model, probes, settings, index, [&](std::size_t k, const TProbeOutcome& outcome) {
    if (!outcome.Sites.empty()) kept.emplace_back(k, outcome);
  });
  return kept;
}

// Records of related sequences (a probe has sites on most of them) with one much longer among
// them go through the queue at 1 to 4 threads: each is written once, in the order handed
// over, with the outcomes of its search by itself; and however many threads search ahead,
// the records waiting keep to the queue's window of bases, a record longer than the window
// waiting alone. With a prepare hook the records carry what it made of each outcome instead.
// Records much shorter than the queue's longest go to the threads in batches: the same holds.
TEST(TargetQueue, WritesEveryRecordInOrderWithinItsWindowOfBases) {
  const std::unique_ptr<TOligoMismatch> model = Model();
  std::mt19937 random(5150);
  const std::string ancestor = RandomBases(600, random);
  std::vector<std::string> records;
  for (int r = 0; r < 40; ++r) {
    std::string record = ancestor;
    for (int n = 0; n < 12; ++n) record[random() % record.size()] = "ACGT"[random() & 3U];
    records.push_back(r == 17 ? RandomBases(7000, random) + record : record);
  }
  TProbes probes;
  for (int k = 0; k < 60; ++k) {
    std::string probe = ancestor.substr(random() % (ancestor.size() - 20), 18 + random() % 4);
    if (k % 2 == 1) probe = GetComplement(probe);
    probes.push_back(probe);
  }
  TSearchSettings settings;
  settings.Mismatches = 2;
  settings.GCutoff = 1000;
  settings.Strand = TStrand::TSBOTH;
  settings.WholeLength = 1000;
  const TProbeIndex index(probes, settings);
  std::vector<std::vector<std::pair<std::size_t, TProbeOutcome>>> expected;
  std::size_t found = 0;
  for (const std::string& record : records) {
    expected.push_back(Alone(record, *model, probes, settings, index));
    found += expected.back().size();
  }
  ASSERT_GT(found, records.size() * probes.size() / 2) << "too few outcomes to compare";

  // Stands for the writer's record line: made on the searching thread, the sites let go.
  const auto line = [](std::size_t k, const std::vector<THybSite>& sites) {
    std::string text = std::to_string(k);
    for (const THybSite& site : sites) text.append(1, ' ').append(std::to_string(site.Position)).append(site.Sequence);
    return text;
  };
  const TOutcomePrepare prepareLine = [&line](std::size_t k, TProbeOutcome& outcome) {
    if (outcome.Sites.empty()) return;
    outcome.Prepared = line(k, outcome.Sites);
    outcome.Sites = {};
  };
  const struct {
    std::int32_t Threads;
    bool Prepared;
    std::int64_t WholeLength;
  } runs[] = {{1, false, 1000},   {2, false, 1000},   {3, false, 1000}, {4, false, 1000},
              {1, true, 1000},    {3, true, 1000},    {1, false, 1 << 20}, {2, false, 1 << 20},
              {3, true, 1 << 20}, {4, false, 1 << 20}};
  for (const auto& [threads, prepared, wholeLength] : runs) {
    settings.Threads = threads;
    settings.WholeLength = wholeLength;
    std::size_t written = 0;
    const TTargetQueue::TWrite write = [&](TQueuedTarget& target) {
      ASSERT_EQ(target.Number, static_cast<std::int64_t>(written + 1)) << threads << " threads";
      const auto& want = expected[written];
      ASSERT_EQ(target.Outcomes.size(), want.size()) << "record " << target.Number;
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(target.Outcomes[i].first, want[i].first) << "record " << target.Number;
        if (prepared) {
          EXPECT_EQ(target.Outcomes[i].second.Prepared, line(want[i].first, want[i].second.Sites))
              << "record " << target.Number;
          EXPECT_TRUE(target.Outcomes[i].second.Sites.empty());
        } else {
          EXPECT_EQ(target.Outcomes[i].second.Sites, want[i].second.Sites) << "record " << target.Number;
        }
      }
      ++written;
    };
    TTargetQueue queue(*model, probes, settings, index, prepared ? prepareLine : TOutcomePrepare(), write,
                       threads);
    EXPECT_GE(queue.BasesWindow(), 2 * wholeLength);
    for (std::size_t r = 0; r < records.size(); ++r) {
      std::unique_ptr<TQueuedTarget> target = queue.Take();
      target->Number = static_cast<std::int64_t>(r + 1);
      target->Packed = TPackedTarget(records[r]);
      queue.Add(std::move(target));
      const std::size_t waiting = r + 1 - written;
      EXPECT_TRUE(queue.WaitingBases() <= queue.BasesWindow() || waiting == 1)
          << threads << " threads, record " << r + 1 << ": " << waiting << " records of " << queue.WaitingBases()
          << " bases waiting, window " << queue.BasesWindow();
    }
    queue.Finish();
    EXPECT_EQ(written, records.size()) << threads << " threads";
    EXPECT_EQ(queue.WaitingBases(), 0);
  }
}

// A writer that fails on a record stops the queue: the failure leaves Add or Finish, and the
// records before it were written once each, in order, whichever thread searched their batch.
TEST(TargetQueue, WriterFailureLeavesWithTheRecordsBeforeItWritten) {
  const std::unique_ptr<TOligoMismatch> model = Model();
  std::mt19937 random(77);
  const TProbes probes = {RandomBases(20, random), RandomBases(18, random)};
  TSearchSettings settings;
  settings.Mismatches = 2;
  settings.GCutoff = 1000;
  const TProbeIndex index(probes, settings);
  for (const std::int32_t threads : {1, 2, 3}) {
    for (const std::int64_t failing : {1, 5, 9, 30}) {
      std::vector<std::int64_t> written;
      const TTargetQueue::TWrite write = [&](TQueuedTarget& target) {
        if (target.Number == failing) throw std::runtime_error("disk full");
        written.push_back(target.Number);
      };
      settings.Threads = threads;
      TTargetQueue queue(*model, probes, settings, index, {}, write, threads);
      const auto run = [&] {
        for (std::int64_t r = 1; r <= 40; ++r) {
          std::unique_ptr<TQueuedTarget> target = queue.Take();
          target->Number = r;
          target->Packed = TPackedTarget(RandomBases(200, random));
          queue.Add(std::move(target));
        }
        queue.Finish();
      };
      EXPECT_THROW(run(), std::runtime_error) << threads << " threads, failing at " << failing;
      std::vector<std::int64_t> before(static_cast<std::size_t>(failing - 1));
      for (std::size_t k = 0; k < before.size(); ++k) before[k] = static_cast<std::int64_t>(k + 1);
      EXPECT_EQ(written, before) << threads << " threads, failing at " << failing;
    }
  }
}

}  // namespace
}  // namespace dnasuite
