#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/RunCommand.h"
#include "thermo/OligoMismatch.h"
#include "thermo/SiteMelting.h"
#include "thermo/TestFiles.h"
#include "bases/Bases.h"

namespace dnasuite {
namespace {

using testing_thermo::ShippedInitFile;
using testing_thermo::ShippedNNFile;

// The reference table of tests/data/thermo/biopython_tm_cases.py, run by the first python3
// that has Biopython; empty, with why in reason, where none has.
std::vector<std::string> BiopythonCases(std::string& reason) {
  const std::string script = std::string(DNASUITE_TEST_DATA) + "/thermo/biopython_tm_cases.py";
  const testutil::TCommandResult result = testutil::RunCommand(
      {"/bin/sh", "-c",
       "for p in python3 /usr/bin/python3; do "
       "command -v \"$p\" >/dev/null 2>&1 && \"$p\" -c 'import Bio' >/dev/null 2>&1 && exec \"$p\" \"$0\"; "
       "done; echo 'no python3 with Biopython (Debian package python3-biopython)' >&2; exit 3",
       script});
  if (result.ExitStatus != 0) {
    reason = result.Errors;
    return {};
  }
  std::vector<std::string> lines;
  std::istringstream in(result.Output);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Perfectly paired sites against Biopython's Tm_NN with the table our energy files hold, over
// a generated spread of lengths, compositions, salts, magnesium, dNTPs, co-solvents and strand
// concentrations (the target below, above and at trace level beside the probe).
TEST(SiteMeltingTest, PerfectSitesAgreeWithBiopython) {
  std::string reason;
  const std::vector<std::string> cases = BiopythonCases(reason);
  if (cases.empty()) GTEST_SKIP() << "Biopython reference not available: " << reason;
  ASSERT_GE(cases.size(), 200u);
  auto model = TOligoMismatch::Create(ShippedNNFile(), ShippedInitFile());
  ASSERT_TRUE(model->ReadFaults().empty());
  double worst = 0.0;
  int withMagnesium = 0;
  int targetAbove = 0;
  for (const std::string& line : cases) {
    std::istringstream fields(line);
    std::string probe;
    TConditions c;
    double expected = 0.0;
    fields >> probe >> c.Monovalent >> c.Magnesium >> c.DNTP >> c.Formamide >> c.DMSO >> c.ProbeConc >>
        c.TargetConc >> expected;
    ASSERT_TRUE(fields) << line;
    withMagnesium += c.Magnesium > 0.0 ? 1 : 0;
    targetAbove += c.TargetConc > c.ProbeConc ? 1 : 0;
    const double tm = SiteTm(*model, probe, bases::ReverseComplement(probe), c);
    EXPECT_NEAR(tm, expected, 0.05) << line;
    worst = std::max(worst, std::fabs(tm - expected));
  }
  EXPECT_GT(withMagnesium, 100);
  EXPECT_GT(targetAbove, 50);
  RecordProperty("worst_difference", std::to_string(worst));
}

// The suite's one computation of a site: the duplex as the search evaluates it (frayed ends
// out, initiation by the probe's ends), whatever the letter case, and its state under the
// conditions.
TEST(SiteMeltingTest, SiteDuplexAsTheSearchEvaluatesIt) {
  auto model = TOligoMismatch::Create(ShippedNNFile(), ShippedInitFile());
  // ACGGTCATGGCA against TGCCATGATCGC: a terminal mismatch at position 1 (counted 0) and a
  // G.T at position 4; the stacks sum to dH -68.5, dS -180.1; both ends A.T: +4.6, +8.2.
  const TDuplexEnergy duplex = SiteDuplexEnergy(*model, "acggtcatggca", "TGCCATGATCGC");
  EXPECT_NEAR(duplex.Enthalpy, -63.9, 1e-9);
  EXPECT_NEAR(duplex.Entropy, -171.9, 1e-9);
  EXPECT_EQ(duplex.Length, 12);
  EXPECT_DOUBLE_EQ(duplex.GCFraction, 7.0 / 12.0);
  EXPECT_FALSE(duplex.SelfComplementary);
  EXPECT_NEAR(model->GetEnthalpy(), -68.5, 1e-9);  // the model holds the duplex

  TConditions conditions;
  conditions.ProbeConc = 1e-3;
  const TDuplexState state = SiteDuplexState(*model, "ACGGTCATGGCA", "tgccatgatcgc", conditions);
  // -63900 / (-171.9 + 0.368 x 11 x ln 0.115 + 1.987 x ln 0.001) - 273.15
  EXPECT_NEAR(state.Tm, 55.586, 0.001);
  EXPECT_DOUBLE_EQ(SiteTm(*model, "ACGGTCATGGCA", "TGCCATGATCGC", conditions), state.Tm);
  // At 37 C: dS_eff = -171.9 + 0.368 x 11 x ln 0.115.
  EXPECT_NEAR(state.DeltaGT, -63.9 - 310.15 * (-171.9 + 0.368 * 11 * std::log(0.115)) / 1000, 1e-9);

  // The self-complementary GGACGCGTCC pairing with itself takes the symmetry term.
  const TDuplexEnergy self = SiteDuplexEnergy(*model, "GGACGCGTCC", "GGACGCGTCC");
  EXPECT_TRUE(self.SelfComplementary);
  EXPECT_NEAR(self.Enthalpy, -80.0, 1e-9);
  EXPECT_NEAR(self.Entropy, -214.8, 1e-9);
}

// At a hybridization temperature equal to the Tm a row reports, half of the less concentrated
// strand is bound, for perfect and mismatched sites, with and without magnesium and co-solvents.
TEST(SiteMeltingTest, HalfBoundAtTheReportedTm) {
  auto model = TOligoMismatch::Create(ShippedNNFile(), ShippedInitFile());
  const struct {
    const char* Probe;
    const char* Site;
    TConditions Conditions;
  } cases[] = {
      {"ACGGTCATGGCA", "TGCCATGACCGT", {0.115, 0.0, 0.0, 2.5e-7, 0.0, 0.0, 0.0, 37.0}},
      {"ACGGTCATGGCA", "TGCCATGATCGC", {0.05, 3e-3, 8e-4, 2e-7, 1e-9, 0.0, 0.0, 37.0}},
      {"GATTACAGATTACAGATTACAGATTACAGATTACAGATTA",
       "TAATCTGTAATCTGTAATCTGTAATCTGTAATCTGTAATC",
       {0.39, 0.0, 0.0, 2.5e-7, 1e-6, 50.0, 0.0, 37.0}},
      {"GGACGCGTCC", "GGACGCGTCC", {0.02, 1e-3, 0.0, 1e-6, 0.0, 10.0, 5.0, 37.0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Probe);
    TConditions conditions = c.Conditions;
    const TDuplexState at37 = SiteDuplexState(*model, c.Probe, c.Site, conditions);
    ASSERT_TRUE(std::isfinite(at37.Tm));
    // The row prints Tm with two decimals: the bound share there is 0.5 within 1e-3.
    conditions.Temperature = std::round(at37.Tm * 100.0) / 100.0;
    const TDuplexState atTm = SiteDuplexState(*model, c.Probe, c.Site, conditions);
    EXPECT_NEAR(atTm.Bound, 0.5, 1e-3);
    EXPECT_DOUBLE_EQ(atTm.Tm, at37.Tm);
  }
}

}  // namespace
}  // namespace dnasuite
