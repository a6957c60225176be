// zl5cmdl with degenerate probe letters: -IUPAC yes pairs them with their bases and keeps
// quiet about them, -IUPAC no (the default) leaves them pairing with nothing and says so, and
// any other value is a usage error.
#include <string>
#include <vector>

#include "ZlBench.h"

namespace dnasuite::hostile {
namespace {

// kProbe with its fourth base C written as Y (C or T) and its eleventh T as K (G or T): the
// site at 51d pairs with one of each set, so the record is the exact one, probe as given.
const std::string kDegenerate = "GATYCTAGGCKTACGGATCA";
const std::string kDegenerateRecord = "1\\0\\" + kDegenerate + "\\51d\\TGATCCGTAAGCCTAGGATC\\-25.78\\";

std::vector<TCase> IupacCases() {
  const auto writeDegenerate = [](const TZlBench& b) { b.Write("probes.txt", kDegenerate + "\n"); };
  const std::string lettersWarning = "Warning: 1 probe holds characters other than A, C, G, T";
  return {
      {.Name = "IUPAC value neither yes nor no",
       .Args = {"-IUPAC", "maybe"},
       .Status = 2,
       .Messages = {"-IUPAC maybe ... OK\n", "Error: The value maybe of -IUPAC is not yes or no.\n"},
       .ResultsFile = "",
       .Warnings = {"zl5cmdl: The value maybe of -IUPAC is not yes or no\n"}},
      {.Name = "IUPAC empty value", .Args = {"-IUPAC", ""}, .Status = 2, .ResultsFile = "",
       .Warnings = {"zl5cmdl: No value given for -IUPAC\n"}},
      {.Name = "IUPAC yes: degenerate letters pair with their sets, no warning",
       .Setup = writeDegenerate,
       .Args = {"-IUPAC", "yes"},
       .Status = 0,
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({kDegenerateRecord})); }},
      {.Name = "IUPAC yes in lower case, within one mismatch, both strands",
       .Setup = writeDegenerate,
       .Args = {"-iupac", "YES", "-MISMATCHES", "1", "-STRAND", "both"},
       .Status = 0,
       .CheckBody =
           [](const auto& body) {
             ASSERT_EQ(body.size(), 4U);
             EXPECT_EQ(body[3].rfind("1\\0\\" + kDegenerate + "\\51d\\TGATCCGTAAGCCTAGGATC\\-25.78\\", 0), 0U)
                 << body[3];
           }},
      {.Name = "IUPAC no: degenerate letters pair with nothing and are warned about",
       .Setup = writeDegenerate,
       .Args = {"-IUPAC", "no"},
       .Status = 0,
       .CheckBody = [](const auto& body) { EXPECT_EQ(body, FragmentBlock({})); },
       .Warnings = {lettersWarning}},
      {.Name = "IUPAC yes still warns about a letter outside IUPAC",
       .Setup = [](const TZlBench& b) { b.Write("probes.txt", kProbe + "\nGATUCTAGGCKTACGGATCA\n"); },
       .Args = {"-IUPAC", "yes"},
       .Status = 0,
       .Warnings = {lettersWarning, "probe 1 \"GATUCTAGGCKTACGGATCA\""}},
  };
}

INSTANTIATE_TEST_SUITE_P(Iupac, ZlHostile, ::testing::ValuesIn(IupacCases()), TCaseName());

}  // namespace
}  // namespace dnasuite::hostile
