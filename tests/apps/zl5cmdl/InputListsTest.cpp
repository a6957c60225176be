#include <gtest/gtest.h>

#include <sstream>

#include "InputLists.h"
#include "RunCommand.h"

namespace dnasuite {
namespace {

using testutil::TTempDir;

// The same probe file content in every line-end convention, with blank lines (one at the
// start, two between probes, one after the last) and a probe with a trailing blank.
std::string ProbeText(const std::string& eol) {
  return eol + "ACGTACGTAC" + eol + eol + eol + "XTTTT" + eol + "ACGT " + eol + "   " + eol + "EAAA" + eol +
         eol;
}

const TProbes kExpectedProbes = {"ACGTACGTAC", "XTTTT", "ACGT ", "   ", "EAAA"};

TEST(ReadProbesTest, EveryLineEndGivesTheSameProbes) {
  TTempDir dir;
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"lf", ProbeText("\n")},
      {"cr", ProbeText("\r")},
      {"crlf", ProbeText("\r\n")},
      {"no_final_eol", "ACGTACGTAC\nXTTTT\r\nACGT \r   \n\nEAAA"},
      {"ctrl_z", ProbeText("\r\n") + "\x1a" + "GGGG\r\n"},
  };
  for (const auto& file : files) {
    SCOPED_TRACE(file.name);
    TZLparameters record;
    record.ProbeFile = dir.Write(file.name, file.bytes);
    TProbes probes = {"left over"};
    std::ostringstream out;
    EXPECT_TRUE(ReadProbes(record, probes, out));
    EXPECT_EQ(probes, kExpectedProbes);
    EXPECT_EQ(record.ProbesCount, 5);
    EXPECT_EQ(out.str(), "");
  }
}

TEST(ReadProbesTest, UnreadableFileLeavesNoProbes) {
  TTempDir dir;
  TZLparameters record;
  record.ProbesCount = 9;
  TProbes probes = {"old"};
  std::ostringstream out;
  for (const std::string& name : {(dir.Path() / "absent.txt").string(), dir.Path().string()}) {
    record.ProbeFile = name;
    out.str("");
    EXPECT_FALSE(ReadProbes(record, probes, out));
    EXPECT_EQ(out.str(), "Cannot open file " + name + "\n");
    EXPECT_TRUE(probes.empty());
    EXPECT_EQ(record.ProbesCount, 0);
  }
}

TEST(ReadDNAListTest, AppendsPathsVerbatimDuplicatesIncluded) {
  TTempDir dir;
  TZLparameters record;
  record.DNAFileList = {"first.fa"};
  record.DNAListFileName = dir.Write("targets",
                                     "a.fa\r\n\r\nsub dir/b.fa\ra.fa\n\x1a"
                                     "c.fa\n");
  std::ostringstream out;
  EXPECT_TRUE(ReadDNAList(record, out));
  EXPECT_EQ(record.DNAFileList, (std::vector<std::string>{"first.fa", "a.fa", "sub dir/b.fa", "a.fa"}));

  record.DNAListFileName = (dir.Path() / "none").string();
  EXPECT_FALSE(ReadDNAList(record, out));
  EXPECT_EQ(out.str(), "Cannot open file " + record.DNAListFileName + "\n");
  EXPECT_EQ(record.DNAFileList.size(), 4u);
}

}  // namespace
}  // namespace dnasuite
