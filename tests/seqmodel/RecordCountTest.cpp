#include "seqmodel/RecordCount.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "common/TempDir.h"

namespace dnasuite {
namespace {

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  return testutil::WriteScratchFile("recordcount_" + name, bytes);
}

// Counted side by side, a title right at the start of a part, or a line end right before
// one, counts as when the file is read from end to end.
TEST(RecordCount, RecordsCountedInPartsAsFromEndToEnd) {
  const std::size_t size = std::size_t{18} << 20;
  for (const std::size_t title : {size / 2, size / 2 + 1, size / 2 - 1, size / 3, 2 * (size / 3)}) {
    std::string bytes = ">first\n";
    bytes.resize(size, 'A');
    for (std::size_t at = 70; at < size; at += 71) bytes[at] = '\n';
    bytes[title - 1] = '\n';
    bytes[title] = '>';
    const std::string path = WriteTemp("parts", bytes);
    for (const std::int32_t threads : {1, 2, 3})
      EXPECT_EQ(CountRecords(path, nullptr, threads), std::optional<std::int64_t>(2)) << title << ", " << threads;
    bytes[title - 1] = 'C';  // no line end before it: a character of the sequence
    const std::string plain = WriteTemp("parts_plain", bytes);
    for (const std::int32_t threads : {1, 2, 3})
      EXPECT_EQ(CountRecords(plain, nullptr, threads), std::optional<std::int64_t>(1)) << title << ", " << threads;
    std::remove(path.c_str());
    std::remove(plain.c_str());
  }
}

TEST(RecordCount, UnreadableFileCountsNothing) {
  std::string reason;
  EXPECT_EQ(CountRecords(testing::TempDir() + "no_such_dir/x.fa", &reason), std::nullopt);
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(CountRecords(testing::TempDir()), std::nullopt);  // a folder
}

}  // namespace
}  // namespace dnasuite
