#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "thermo/EnergyFileRead.h"

namespace dnasuite {
namespace {

// One pass gives the model's lenient reading and the check's strict one: a line the check
// faults on can still give the model a stack, and the check stops at its first fault while
// the model reads on.
TEST(EnergyFileRead, MismatchLinesAsTheModelAndTheCheckTakeThem) {
  struct TCase {
    std::string line;
    std::vector<std::string> keys;  // what the model takes
    std::string fault;              // the check's fault on that line, "" for none
  };
  const std::vector<TCase> cases = {
      {">AA\tTT\t-7.9\t-22.2\t-1.0", {"AATT"}, ""},
      {">A A\tT T\t-7.9\t-22.2\t-1.0", {"AATT"}, ""},  // blanks inside a field go
      {">AA\tTT\t-7.9\t-22.2\t-1.0\t9",
       {"AATT"},
       "expected 5 tab-separated fields (two keys and three numbers), found 6"},
      {">AAT\tT\t-7.9\t-22.2\t-1.0",
       {"AATT"},
       "the keys \"AAT\" and \"T\" are not two letters A, C, G, T each"},
      {">AA\tTT\tx\t-22.2\t-1.0", {"AATT"}, "\"x\" is not a number"},
      {">AA\tTT\t-7.9\t2e6\t-1.0", {"AATT"}, "the value 2e6 is out of range (-1e6 to 1e6)"},
      {">AN\tTT\t-7.9\t-22.2\t-1.0", {}, "the keys \"AN\" and \"TT\" are not two letters A, C, G, T each"},
      {">AA\tTT\t-7.9\t-22.2", {}, "expected 5 tab-separated fields (two keys and three numbers), found 4"},
      {"AA\tTT\t-7.9\t-22.2\t-1.0", {}, ""},  // not a data line
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The line, then a sound one: the model reads on past a fault.
    const TMismatchTextRead read = ReadMismatchText(c.line + "\n>CC\tGG\t-8\t-19.9\t-1.84\n");
    std::vector<std::string> keys;
    for (const TMismatchStack& stack : read.Stacks) keys.push_back(stack.Key);
    std::vector<std::string> expected = c.keys;
    expected.push_back("CCGG");
    EXPECT_EQ(keys, expected);
    ASSERT_TRUE(read.Check.Fault);
    if (c.fault.empty()) {
      EXPECT_EQ(read.Check.Fault->Line, 0u);  // the whole file: Watson-Crick stacks missing
    } else {
      EXPECT_EQ(read.Check.Fault->Line, 1u);
      EXPECT_EQ(read.Check.Fault->What, c.fault);
    }
  }
  const TMismatchTextRead read = ReadMismatchText(">AA\tTT\tx\t-22.2\t2e6\n");
  ASSERT_EQ(read.Stacks.size(), 1u);
  EXPECT_EQ(read.Stacks[0].Values.Enthalpy, 0.0);  // not a number: 0
  EXPECT_EQ(read.Stacks[0].Values.Entropy, -22.2);
  EXPECT_EQ(read.Stacks[0].Values.Gibbs, 2e6);  // out of the check's range, still a number
}

TEST(EnergyFileRead, InitRowsStopAtANumberThatDoesNotConvert) {
  const TInitTextRead read = ReadInitText(
      ">SM\t0\t-1.4\t0.43\n>GC\t0.1\t-2.8\t0.98\t7\n>XX\t1\t2\t3\n>GC\t1\t2\t3\n>AT\tword\t4.1\t1.03\n>AT\t2."
      "3\t4.1\t1.03\n");
  ASSERT_TRUE(read.Symmetry);
  EXPECT_EQ(read.Symmetry->Gibbs, 0.43);
  ASSERT_TRUE(read.GCend);
  EXPECT_EQ(read.GCend->Enthalpy, 1.0);  // the later row counts
  EXPECT_FALSE(read.ATend);              // the row after the fault is not read
  EXPECT_TRUE(read.NumberFault);
  ASSERT_TRUE(read.Check.Fault);
  EXPECT_EQ(read.Check.Fault->Line, 2u);
  EXPECT_EQ(read.Check.Fault->What, "expected 4 tab-separated fields (a key and three numbers), found 5");
}

}  // namespace
}  // namespace dnasuite
