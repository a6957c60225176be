// zl5cmdl with the targets held packed only (every probe searched by the seed scan) or as text
// (-SITESFILTERING more counts every word hit, on a word table built on the text), searched
// one by one or, short records with threads to spare, side by side: a refused record, an
// empty one and records of several files keep their titles, lengths and sites either way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZlBench.h"

namespace dnasuite::hostile {
namespace {

void ExpectEveryBlock(const std::vector<std::string>& body) {
  const std::string site = kExactRecord.substr(0, 4) + kProbe;
  std::vector<std::string> expected = {">big", "0", "big.fa"};
  expected.insert(expected.end(), kAfterGiantBlock.begin(), kAfterGiantBlock.end());
  const std::vector<std::string> fragment = FragmentBlock({kExactRecord});
  expected.insert(expected.end(), fragment.begin(), fragment.end());
  const std::vector<std::string> multi = {">one",   "4",        "multi.fa", ">two",
                                          "24",     "multi.fa", site + "\\5d\\TGATCCGTAAGCCTAGGATC\\-25.78\\",
                                          ">three", "0",        "multi.fa", ">four",
                                          "24",     "multi.fa", site + "\\3d\\TGATCCGTAAGCCTAGGATC\\-25.78\\"};
  expected.insert(expected.end(), multi.begin(), multi.end());
  EXPECT_EQ(body, expected);
}

std::vector<TCase> ShapeCases() {
  static const std::vector<std::string> names = {
      "held packed, one thread", "held packed, three threads", "held as text, one thread",
      "held as text, three threads"};
  std::vector<TCase> cases;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string filtering = k < 2 ? "atmost" : "more";
    const std::string threads = k % 2 == 0 ? "1" : "3";
    cases.push_back(
        {names[k].c_str(),
         [](const TZlBench& b) {
           b.Write("big.fa", ">big\n" + std::string(2000000, 'A') + kAfterGiant);
           b.Write("multi.fa", ">one\nACGT\n>two\nTTTT" + kProbe + "\n>three\n\n>four\nGG" + kProbe + "GG\n");
           b.Write("targets.txt", "big.fa\na.fa\nmulti.fa\n");
         },
         {"-SITESFILTERING", filtering, "-GCUTOFF", "-20", "-THREADS", threads},
         1,
         {"7 target sequences to read...\n",
          "Target file big.fa, record 1: longer than 1000000 bases, the most one target may hold; not searched\n"
          "Processing target 1 ...  OK \n",
          "Processing target 7 ...  OK \n"},
         "results.txt",
         ExpectEveryBlock,
         false,
         {"zl5cmdl: Target not searched: record 1 of 'big.fa': longer than 1000000 bases, the most one target "
          "may hold\n"},
         {kTestLimit}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(TargetShape, ZlHostile, ::testing::ValuesIn(ShapeCases()), TCaseName());

}  // namespace
}  // namespace dnasuite::hostile
