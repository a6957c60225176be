// Blocks read ahead on a thread of their own reach the reader whole, in order, with the read's
// own end or error, and never more of them than asked for are read before they are taken.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/StartLimit.h"
#include "concurrency/ReadAhead.h"

namespace dnasuite {
namespace {

constexpr std::size_t kBlockSize = 64;

// Block k of a made-up stream: its own length (some short, some full) and bytes.
std::string BlockText(std::size_t k) {
  std::string text(1 + (k * 37) % kBlockSize, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (k + i) % 26);
  return text;
}

enum class TEnd { Zero, Error, Throw };

// Reads Blocks blocks, then ends as told.
struct TSource {
  std::size_t Blocks = 0;
  TEnd End = TEnd::Zero;
  std::atomic<std::size_t> Calls{0};

  std::ptrdiff_t Read(char* buffer, std::size_t size) {
    const std::size_t k = Calls++;
    if (k < Blocks) {
      const std::string text = BlockText(k);
      EXPECT_LE(text.size(), size);
      text.copy(buffer, text.size());
      return static_cast<std::ptrdiff_t>(text.size());
    }
    if (End == TEnd::Throw) throw std::runtime_error("read failed");
    return End == TEnd::Zero ? 0 : -1;
  }
};

struct TAheadCase {
  std::size_t Blocks;
  std::size_t Ahead;
  TEnd End;
};

TEST(ReadAhead, BlocksArriveInOrderWithTheirEndAndNoFurtherAheadThanAsked) {
  const std::vector<TAheadCase> cases = {
      {0, 1, TEnd::Zero},  {1, 1, TEnd::Zero},  {50, 1, TEnd::Zero},  {50, 8, TEnd::Zero},
      {3, 8, TEnd::Error}, {50, 2, TEnd::Error}, {0, 3, TEnd::Throw}, {20, 4, TEnd::Throw},
  };
  for (const TAheadCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Blocks << " blocks, " << c.Ahead << " ahead, end "
                                    << static_cast<int>(c.End));
    TSource source{.Blocks = c.Blocks, .End = c.End};
    const std::size_t blocks = c.Blocks;
    TReadAhead ahead([&source](char* buffer, std::size_t size) { return source.Read(buffer, size); }, kBlockSize,
                     c.Ahead);
    ASSERT_TRUE(ahead.Running());
    auto block = std::make_unique<char[]>(kBlockSize);
    for (std::size_t k = 0; k < blocks; ++k) {
      const std::ptrdiff_t got = ahead.Next(block);
      ASSERT_EQ(std::string_view(block.get(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(got, 0))),
                BlockText(k))
          << "block " << k;
      // The blocks taken, and those read (or being read) and not taken at most.
      EXPECT_LE(source.Calls.load(), k + 1 + c.Ahead);
    }
    for (int again = 0; again < 2; ++again) {
      if (c.End == TEnd::Throw && again == 0) {
        EXPECT_THROW(ahead.Next(block), std::runtime_error);
        continue;
      }
      EXPECT_EQ(ahead.Next(block), c.End == TEnd::Zero ? 0 : -1) << "the end, and the same after it";
    }
    EXPECT_EQ(source.Calls.load(), blocks + 1) << "nothing read past the end";
  }
}

TEST(ReadAhead, StopsWhenLeftPartWay) {
  for (const std::size_t taken : {0, 1, 5}) {
    TSource endless{.Blocks = static_cast<std::size_t>(-1)};
    {
      TReadAhead ahead([&endless](char* buffer, std::size_t size) { return endless.Read(buffer, size); },
                       kBlockSize, 2);
      auto block = std::make_unique<char[]>(kBlockSize);
      for (std::size_t k = 0; k < taken; ++k) ASSERT_EQ(ahead.Next(block), std::ssize(BlockText(k)));
    }
    EXPECT_LE(endless.Calls.load(), taken + 2) << "the thread stopped, and read no further once gone";
  }
}

TEST(ReadAhead, ThreadRefusedLeavesTheReadingToTheCaller) {
  const TStartLimit none(0);
  TSource source{.Blocks = 3};
  const TReadAhead ahead([&source](char* buffer, std::size_t size) { return source.Read(buffer, size); },
                         kBlockSize, 4);
  EXPECT_FALSE(ahead.Running());
  EXPECT_EQ(source.Calls.load(), 0u);
}

}  // namespace
}  // namespace dnasuite
