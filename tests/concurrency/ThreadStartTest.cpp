// Threads the system refuses to start: the work meant for them is done by those that did, the
// results are those of a run with all of them, nothing waits for ever, and the shortfall is told
// once. The refusals are made by SetThreadStartLimit, which fails the starts past its limit as
// the system does when a scheduler's limits leave no room for another thread's stack.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "seqmodel/PackedTarget.h"
#include "search/TargetQueue.h"
#include "search/TargetSearch.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"
#include "seqmodel/SequenceReader.h"
#include "common/StartLimit.h"
#include "concurrency/ThreadStart.h"

namespace dnasuite {
namespace {

const std::string kNoRoom = std::make_error_code(std::errc::resource_unavailable_try_again).message();

// The shortfalls told while it lives.
class TShortfalls {
 public:
  TShortfalls() : FWatch([this](const TThreadShortfall& shortfall) { FTold.push_back(shortfall); }) {}
  const std::vector<TThreadShortfall>& Told() const { return FTold; }

 private:
  std::vector<TThreadShortfall> FTold;
  TThreadShortfallWatch FWatch;
};

std::string Limit(std::optional<std::size_t> limit) {
  return limit ? "limit " + std::to_string(*limit) : std::string("no limit");
}

std::string RandomBases(std::mt19937& rng, std::size_t n) {
  std::string s(n, 'A');
  for (char& ch : s) ch = "ACGT"[rng() % 4];
  return s;
}

// Every job is run exactly once, on no more threads than started, for fixed shares (a job per
// thread, as the seed scan and the packing split their work) and for many small jobs; the
// first start refused is told once, with the threads wanted and running.
TEST(ThreadStartTest, EveryJobRunOnceByTheThreadsThatStarted) {
  struct TCase {
    std::size_t Jobs;
    std::size_t Threads;
    std::optional<std::size_t> Limit;
  };
  const TCase cases[] = {
      {16, 16, 0}, {16, 16, 1}, {16, 16, 2}, {16, 16, 15}, {16, 16, std::nullopt},  // a job per thread
      {500, 7, 0}, {500, 7, 3}, {500, 7, 6}, {3, 16, 1},   {1, 16, 0},              // more jobs than threads, fewer
      {0, 4, 0},   {40, 1, 0},  {40, 0, 0},                                         // none to start
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Jobs) + " jobs, " + std::to_string(c.Threads) + " threads, " +
                 Limit(c.Limit));
    const TStartLimit limit(c.Limit);
    const TShortfalls shortfalls;
    std::vector<std::atomic<int>> runs(c.Jobs);
    std::mutex lock;
    std::set<std::thread::id> threads;
    RunJobs(c.Jobs, c.Threads, [&](std::size_t k) {
      ++runs[k];
      {
        const std::scoped_lock guard(lock);
        threads.insert(std::this_thread::get_id());
      }
      // Long enough for the threads to overlap.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    for (std::size_t k = 0; k < c.Jobs; ++k) EXPECT_EQ(runs[k].load(), 1) << "job " << k;
    const std::size_t wanted =
        std::max<std::size_t>(std::min(c.Jobs, std::max<std::size_t>(c.Threads, 1)), 1);
    const std::size_t running = std::min(wanted, c.Limit.value_or(wanted) + 1);
    EXPECT_LE(threads.size(), running);
    if (running == wanted) {
      EXPECT_TRUE(shortfalls.Told().empty());
      continue;
    }
    ASSERT_EQ(shortfalls.Told().size(), 1U);
    EXPECT_EQ(shortfalls.Told()[0].Wanted, wanted);
    EXPECT_EQ(shortfalls.Told()[0].Running, running);
    EXPECT_EQ(shortfalls.Told()[0].Reason, kNoRoom);
  }
}

// A job that throws, on a thread started or on the calling one, stops the taking of more and
// reaches the caller once every thread is done, with any number of threads started.
TEST(ThreadStartTest, JobErrorReachesTheCaller) {
  for (const std::optional<std::size_t> limit :
       {std::optional<std::size_t>(0), std::optional<std::size_t>(1), std::optional<std::size_t>()}) {
    SCOPED_TRACE(Limit(limit));
    const TStartLimit startLimit(limit);
    std::atomic<std::size_t> done{0};
    EXPECT_THROW(RunJobs(1000, 4,
                         [&](std::size_t k) {
                           if (k == 10) throw std::runtime_error("job 10");
                           std::this_thread::sleep_for(std::chrono::microseconds(50));
                           ++done;
                         }),
                 std::runtime_error);
    EXPECT_LT(done.load(), 999U) << "the jobs after the error were taken all the same";
  }
}

// Threads started one by one: body(k) for each started, the refused one told to the watch made
// last, once however many starts fall short, and to none once the watches are gone.
TEST(ThreadStartTest, ShortfallToldOnceToTheLastWatch) {
  const TStartLimit limit(2);
  const TShortfalls outer;
  {
    const TShortfalls inner;
    std::atomic<int> sum{0};
    {
      const std::vector<std::jthread> started =
          StartThreads(5, [&](std::size_t k) { sum += static_cast<int>(k); });
      EXPECT_EQ(started.size(), 2U);
    }
    EXPECT_EQ(sum.load(), 1 + 2);
    EXPECT_EQ(StartThreads(9, [](std::size_t) {}).size(), 2U);
    ASSERT_EQ(inner.Told().size(), 1U);
    EXPECT_EQ(inner.Told()[0].Wanted, 6U);
    EXPECT_EQ(inner.Told()[0].Running, 3U);
    EXPECT_TRUE(outer.Told().empty());
  }
  EXPECT_EQ(StartThreads(4, [](std::size_t) {}).size(), 2U);
  ASSERT_EQ(outer.Told().size(), 1U);
  EXPECT_EQ(outer.Told()[0].Wanted, 5U);
  EXPECT_EQ(StartThreads(2, [](std::size_t) {}).size(), 2U);
  EXPECT_EQ(outer.Told().size(), 1U);
}

// A long sequence is packed a part per thread: the parts of threads that could not start are
// packed all the same.
TEST(ThreadStartTest, PackedTargetWholeWhateverTheThreadsStarted) {
  std::mt19937 rng(11);
  // Three parts of 2^16 groups of 64 bases, and a tail; a few other letters.
  std::string sequence = RandomBases(rng, 3 * (std::size_t{64} << 16) + 100);
  for (std::size_t at = 5; at < sequence.size(); at += 1000003) sequence[at] = 'N';
  const std::string want = TPackedTarget(sequence, 1).Text();
  for (const std::optional<std::size_t> limit :
       {std::optional<std::size_t>(0), std::optional<std::size_t>(1)}) {
    const TStartLimit startLimit(limit);
    const TShortfalls shortfalls;
    EXPECT_TRUE(TPackedTarget(sequence, 3).Text() == want) << Limit(limit);
    EXPECT_EQ(shortfalls.Told().size(), 1U) << Limit(limit);
  }
}

// A file counted in parts by several threads gives its count with any number of them started.
TEST(ThreadStartTest, RecordsCountedInPartsWhateverTheThreadsStarted) {
  std::mt19937 rng(12);
  const std::string path = testing::TempDir() + "thread_start_count.fa";
  {
    std::string text;
    int records = 0;
    while (text.size() < (std::size_t{17} << 20)) {
      text += ">r" + std::to_string(records++) + "\n" + RandomBases(rng, 5000 + rng() % 5000) + "\n";
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    ASSERT_EQ(CountRecords(path, nullptr, 1), records);
  }
  const std::optional<std::int64_t> want = CountRecords(path, nullptr, 1);
  for (const std::optional<std::size_t> limit :
       {std::optional<std::size_t>(0), std::optional<std::size_t>(2)}) {
    const TStartLimit startLimit(limit);
    const TShortfalls shortfalls;
    EXPECT_EQ(CountRecords(path, nullptr, 4), want) << Limit(limit);
    EXPECT_EQ(shortfalls.Told().size(), 1U) << Limit(limit);
  }
  std::remove(path.c_str());
}

std::unique_ptr<TOligoMismatch> Model() {
  return TOligoMismatch::Create(DNASUITE_ENERGY_DIR "/NNdata2.thm", DNASUITE_ENERGY_DIR "/InitialVal.thm");
}

// What a search gave, for comparing: each probe's method and sites.
std::vector<std::string> Outcomes(const std::vector<std::pair<std::size_t, TProbeOutcome>>& outcomes) {
  std::vector<std::string> lines;
  for (const auto& [k, outcome] : outcomes) {
    std::ostringstream line;
    line << k << ' ' << static_cast<int>(outcome.Method) << ':';
    for (const THybSite& site : outcome.Sites)
      line << ' ' << site.Position << static_cast<int>(site.Strand) << site.Sequence << '/' << site.G;
    lines.push_back(line.str());
  }
  return lines;
}

TSearchSettings Settings(std::int32_t threads) {
  TSearchSettings s;
  s.Mismatches = 2;
  s.Strand = TStrand::TSBOTH;
  s.Allowed = TAllowed::MINOREQUAL;
  s.ResultStorage = TResultStorage::RSALLSITES;
  s.GCutoff = 1000;
  s.Threads = threads;
  return s;
}

// One target searched by all the threads (the seed scan's stretches, the probes spread over
// the threads): the outcomes of one thread, with any number of the others started.
TEST(ThreadStartTest, TargetSearchedWhateverTheThreadsStarted) {
  std::mt19937 rng(13);
  const std::string target = RandomBases(rng, 400000);
  TProbes probes;
  for (int k = 0; k < 60; ++k) {
    std::string probe = target.substr(rng() % (target.size() - 30), 14 + rng() % 10);
    probe[rng() % probe.size()] = "ACGT"[rng() % 4];
    probes.push_back(probe);
  }
  probes.push_back("X" + probes[0]);  // a probe searched on the text
  const auto search = [&](std::int32_t threads) {
    TSearchSettings s = Settings(threads);
    s.SmallWork = 0;
    const auto model = Model();
    TTarget text;
    text.WithText = true;
    text.Text = target;
    std::vector<std::pair<std::size_t, TProbeOutcome>> got;
    SearchTarget(text, *model, probes, s, TProbeIndex(probes, s),
                 [&](std::size_t k, const TProbeOutcome& outcome) { got.emplace_back(k, outcome); });
    return Outcomes(got);
  };
  const std::vector<std::string> want = search(1);
  ASSERT_EQ(want.size(), probes.size());
  for (const std::optional<std::size_t> limit :
       {std::optional<std::size_t>(0), std::optional<std::size_t>(1), std::optional<std::size_t>(4)}) {
    const TStartLimit startLimit(limit);
    const TShortfalls shortfalls;
    EXPECT_EQ(search(7), want) << Limit(limit);
    EXPECT_EQ(shortfalls.Told().size(), 1U) << Limit(limit);
  }
}

// Short targets searched side by side, one thread each: every target searched and written in
// order, as by one thread, with any number of threads started (none at all included). The
// queue once waited for ever when a thread could not start.
TEST(ThreadStartTest, TargetQueueGoesOnWithTheThreadsStarted) {
  std::mt19937 rng(14);
  std::vector<std::string> targets;
  for (int t = 0; t < 200; ++t) targets.push_back(RandomBases(rng, 100 + rng() % 900));
  TProbes probes;
  for (int k = 0; k < 30; ++k) {
    const std::string& from = targets[rng() % targets.size()];
    probes.push_back(from.substr(rng() % (from.size() - 25), 15 + rng() % 8));
  }
  const auto run = [&](std::int32_t threads) {
    const TSearchSettings s = Settings(threads);
    const TProbeIndex index(probes, s);
    const auto model = Model();
    std::vector<std::string> written;
    TTargetQueue queue(
        *model, probes, s, index, {},
        [&](TQueuedTarget& target) {
          written.push_back("target " + std::to_string(target.Number));
          for (const std::string& line : Outcomes(target.Outcomes)) written.push_back(line);
        },
        threads);
    for (std::size_t t = 0; t < targets.size(); ++t) {
      std::unique_ptr<TQueuedTarget> target = queue.Take();
      target->Number = static_cast<std::int64_t>(t);
      target->WithText = t % 2 == 0;
      if (target->WithText)
        target->Text = targets[t];
      else
        target->Packed.Append(targets[t]);
      queue.Add(std::move(target));
    }
    queue.Finish();
    return written;
  };
  const std::vector<std::string> want = run(1);
  ASSERT_GT(want.size(), targets.size() + 30) << "too few sites to compare";
  for (const std::optional<std::size_t> limit :
       {std::optional<std::size_t>(0), std::optional<std::size_t>(1), std::optional<std::size_t>(5)}) {
    const TStartLimit startLimit(limit);
    const TShortfalls shortfalls;
    EXPECT_EQ(run(16), want) << Limit(limit);
    ASSERT_EQ(shortfalls.Told().size(), 1U) << Limit(limit);
    EXPECT_EQ(shortfalls.Told()[0].Wanted, 16U);
    EXPECT_EQ(shortfalls.Told()[0].Running, *limit + 1);
  }
}

}  // namespace
}  // namespace dnasuite
