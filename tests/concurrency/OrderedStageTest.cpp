// Work done out of order and handed back in order: items reach the consumer in order, on the
// calling thread, whatever the threads started; the look-ahead stays in its window and never
// blocks an item of more pieces than the window holds; an error of a piece or of the consumer
// stops every thread and reaches the caller.
#include "concurrency/OrderedStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/StartLimit.h"
#include "concurrency/ThreadStart.h"

namespace dnasuite {
namespace {

// Items laid out over pieces: per group, its pieces and its items (a piece making several
// items, several pieces making one).
struct TGroup {
  std::size_t Pieces;
  std::size_t Items;
};

// A stage over a layout whose item i is worth 1000 * i plus the pieces that made it: each
// piece adds its number to a sum kept per group, and the last piece of a group delivers its
// items. Records what the consumer saw and checks the window as each piece is taken.
class TLayoutRun {
 public:
  TLayoutRun(std::vector<TGroup> layout, std::size_t ahead) : FLayout(std::move(layout)), FAhead(ahead) {
    for (std::size_t g = 0; g < FLayout.size(); ++g) {
      const std::size_t first = FPieceGroup.size();
      FPieceGroup.insert(FPieceGroup.end(), FLayout[g].Pieces, g);
      for (std::size_t k = 0; k < FLayout[g].Items; ++k) {
        FItemGroup.push_back(g);
        FItemPieces.emplace_back(first, FPieceGroup.size());
      }
    }
    FSums = std::vector<std::atomic<std::size_t>>(FLayout.size());
    FLeft = std::vector<std::atomic<std::size_t>>(FLayout.size());
    for (std::size_t g = 0; g < FLayout.size(); ++g) FLeft[g] = FLayout[g].Pieces;
  }

  // Runs the layout on up to threads threads, adding the groups all at once or (streamed) one
  // at a time with at most `keep` items left waiting after each; throws what the stage throws.
  void Run(std::size_t threads, bool streamed, std::size_t keep,
           std::function<void(std::size_t item)> consumerCheck = {},
           std::function<void(std::size_t piece)> pieceCheck = {}) {
    FCaller = std::this_thread::get_id();
    std::mt19937 rng(11);
    std::vector<int> pause(FPieceGroup.size());
    for (int& us : pause) us = static_cast<int>(rng() % 200);
    TOrderedStage<std::size_t> stage(
        FAhead,
        [&](std::size_t piece, std::size_t) {
          CheckWindow(piece);
          if (std::this_thread::get_id() != FCaller) ++FElsewhere;
          if (pieceCheck) pieceCheck(piece);
          std::this_thread::sleep_for(std::chrono::microseconds(pause[piece]));
          const std::size_t g = FPieceGroup[piece];
          FSums[g] += piece;
          if (--FLeft[g] != 0) return;
          for (std::size_t item = 0; item < FItemGroup.size(); ++item)
            if (FItemGroup[item] == g) stage.Deliver(item, 1000 * item + FSums[g].load());
        },
        [&](std::size_t item, std::size_t& value) {
          EXPECT_EQ(std::this_thread::get_id(), FCaller);
          if (consumerCheck) consumerCheck(item);
          FSeen.emplace_back(item, value);
          ++FHandedBack;
        });
    stage.Start(threads - 1);
    for (const TGroup& group : FLayout) {
      stage.Add(group.Pieces, group.Items);
      if (streamed) {
        stage.HandBackReady();
        stage.Drain(keep);
      }
    }
    stage.Finish();
    EXPECT_EQ(stage.Waiting(), 0U);
  }

  // What the consumer must see: every item in order with its value.
  std::vector<std::pair<std::size_t, std::size_t>> Expected() const {
    std::vector<std::pair<std::size_t, std::size_t>> want;
    for (std::size_t item = 0; item < FItemGroup.size(); ++item) {
      std::size_t sum = 0;
      for (std::size_t p = FItemPieces[item].first; p < FItemPieces[item].second; ++p) sum += p;
      want.emplace_back(item, 1000 * item + sum);
    }
    return want;
  }
  const std::vector<std::pair<std::size_t, std::size_t>>& Seen() const { return FSeen; }
  bool WindowKept() const { return !FOutsideWindow; }
  // Pieces run by a thread other than the calling one.
  std::size_t PiecesElsewhere() const { return FElsewhere.load(); }

 private:
  // A piece is taken at most `ahead` past the first piece of the first item not handed back,
  // or up to the end of that item's pieces when they run further. The count read here is at
  // least the stage's own, so the bound is never tighter than the stage's.
  void CheckWindow(std::size_t piece) {
    const std::size_t front = FHandedBack.load();
    if (front >= FItemPieces.size()) return;
    const auto [first, end] = FItemPieces[front];
    if (piece >= std::max(first + FAhead, end)) FOutsideWindow = true;
  }

  const std::vector<TGroup> FLayout;
  const std::size_t FAhead;
  std::vector<std::size_t> FPieceGroup;
  std::vector<std::size_t> FItemGroup;
  std::vector<std::pair<std::size_t, std::size_t>> FItemPieces;
  std::vector<std::atomic<std::size_t>> FSums;
  std::vector<std::atomic<std::size_t>> FLeft;
  std::thread::id FCaller;
  std::atomic<std::size_t> FElsewhere{0};
  std::vector<std::pair<std::size_t, std::size_t>> FSeen;
  std::atomic<std::size_t> FHandedBack{0};
  std::atomic<bool> FOutsideWindow{false};
};

// Runs body on a thread of its own; false when it has not ended after minutes (a stage that
// waits for ever).
bool Ends(std::function<void()> body) {
  auto task = std::make_shared<std::packaged_task<void()>>(std::move(body));
  std::future<void> done = task->get_future();
  std::thread runner([task] { (*task)(); });
  if (done.wait_for(std::chrono::minutes(3)) != std::future_status::ready) {
    runner.detach();
    return false;
  }
  runner.join();
  done.get();
  return true;
}

std::vector<TGroup> MixedLayout() {
  std::vector<TGroup> layout;
  for (std::size_t g = 0; g < 60; ++g) layout.push_back({g % 7 == 3 ? 9U : 1U, g % 5 == 1 ? 3U : 1U});
  return layout;
}

// Every item once, in order, with the value its pieces made, on the calling thread: for the
// layout added at once or streamed, for any threads started (none: the calling thread does it
// all), and within the window however small, even smaller than an item's own pieces.
TEST(OrderedStageTest, ItemsHandedBackInOrderWithinTheWindow) {
  struct TCase {
    std::size_t Threads;
    std::optional<std::size_t> Limit;
    std::size_t Ahead;
    bool Streamed;
    std::size_t Keep;
  };
  const TCase cases[] = {
      {4, std::nullopt, 1000, false, 0}, {4, std::nullopt, 2, false, 0}, {3, std::nullopt, 0, false, 0},
      {4, 0, 4, false, 0},               {4, 1, 1, false, 0},            {3, std::nullopt, 1000, true, 4},
      {3, 0, 1000, true, 1},             {1, std::nullopt, 3, true, 0},
  };
  for (const TCase& c : cases) {
    const std::string what = std::to_string(c.Threads) + " threads, limit " +
                             (c.Limit ? std::to_string(*c.Limit) : std::string("none")) + ", ahead " +
                             std::to_string(c.Ahead) + (c.Streamed ? ", streamed" : "");
    SCOPED_TRACE(what);
    const TStartLimit limit(c.Limit);
    TLayoutRun run(MixedLayout(), c.Ahead);
    ASSERT_TRUE(Ends([&] { run.Run(c.Threads, c.Streamed, c.Keep); })) << what << ": the stage never ended";
    EXPECT_EQ(run.Seen(), run.Expected());
    EXPECT_TRUE(run.WindowKept()) << "a piece was taken outside the window";
    if (c.Limit == 0) {
      EXPECT_EQ(run.PiecesElsewhere(), 0U) << "no thread started, yet a piece ran off the calling thread";
    }
  }
}

// An error of a piece (on a thread started or on the calling one) or of the consumer stops
// every thread and reaches the caller; nothing is handed back after it, and the pieces after
// it are not all taken.
TEST(OrderedStageTest, ErrorStopsEveryThreadAndReachesTheCaller) {
  struct TCase {
    bool InConsumer;
    std::optional<std::size_t> Limit;
  };
  const TCase cases[] = {{false, std::nullopt}, {false, 0}, {true, std::nullopt}, {true, 0}};
  for (const TCase& c : cases) {
    const std::string what = std::string(c.InConsumer ? "consumer" : "piece") + " error, " +
                             (c.Limit ? "no thread started" : "threads started");
    SCOPED_TRACE(what);
    const TStartLimit limit(c.Limit);
    std::vector<TGroup> layout(400, TGroup{1, 1});
    TLayoutRun run(layout, 8);
    std::atomic<std::size_t> pieces{0};
    std::optional<std::string> error;
    ASSERT_TRUE(Ends([&] {
      try {
        run.Run(
            3, false, 0,
            [&](std::size_t item) {
              if (c.InConsumer && item == 5) throw std::runtime_error("item 5");
            },
            [&](std::size_t piece) {
              ++pieces;
              if (!c.InConsumer && piece == 5) throw std::runtime_error("piece 5");
            });
      } catch (const std::runtime_error& e) {
        error = e.what();
      }
    })) << what << ": the stage never ended";
    ASSERT_TRUE(error.has_value()) << "no error reached the caller";
    EXPECT_EQ(*error, c.InConsumer ? "item 5" : "piece 5");
    ASSERT_LE(run.Seen().size(), 5U);
    if (c.InConsumer) {
      EXPECT_EQ(run.Seen().size(), 5U);
    }
    EXPECT_LT(pieces.load(), layout.size()) << "the pieces after the error were taken all the same";
  }
}

}  // namespace
}  // namespace dnasuite
