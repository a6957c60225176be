/*
 * Unit tests of the parameter layer. A fixture fills a 1-based parameter table and a settings
 * record with defaults, then passes token vectors to SetParams. SetParams echoes each pair to a
 * stream, marks the table row given and writes the record field. It returns false for an unknown
 * name and throws TUsageError for a bad value or a trailing name. The tests check the echo text,
 * the row statuses, the record fields and the error texts. They also cover CheckParam's lookup,
 * CloseNames' suggestions, the RunSettings and SearchSettingsOf projections, and the line layout
 * of ShowHelp.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "Parameters.h"
#include "common/RunCommand.h"

namespace dnasuite::params {
namespace {

using ::testing::HasSubstr;

// Fixture shared by the table-driven tests; each test gets a fresh table and record that SetUp has
// already defaulted.
class ParametersTest : public ::testing::Test {
 protected:
  // Every test starts from defaults, so rows 1 to 3 are absent and all others are default before
  // the first Apply.
  void SetUp() override { SetParameterDefaults(list, record); }
  // Applies tokens; returns the echo text.
  std::string Apply(const TArrayData& tokens) {
    std::ostringstream out;
    // If SetParams throws, this assignment never happens and correct keeps the value of the
    // previous Apply, or false if there was none.
    correct = SetParams(tokens, list, record, out);
    return out.str();
  }
  TParameterList list;
  TZLparameters record;
  bool correct = false;
};

TEST_F(ParametersTest, DefaultsFillTheTableAndTouchNothingElse) {
  // Expected names in table order; row r of the table holds names[r - 1], because the table is
  // indexed from 1 to kParameterRows.
  const char* names[] = {"PROBEFILE", "TARGETLIST",     "OUTFILE",    "GCUTOFF",      "MISMATCHES",
                         "STRAND",    "SITESFILTERING", "SITESAMBIG", "RESULTSFORMAT", "NA",
                         "CONC",      "MG",             "DNTP",       "TARGETCONC",   "FORMAMIDE",
                         "DMSO",      "TEMP",           "THREADS",    "PROBESHARD",   "TARGETSHARD",
                         "INDEXFILE", "IUPAC"};
  for (int row = 1; row <= kParameterRows; ++row) {
    EXPECT_EQ(list[row].Parameter, names[row - 1]);
    // Only the three file rows (probe file, target list, results file) start absent; every option
    // row starts as default.
    EXPECT_EQ(list[row].Status, row <= 3 ? TStatus::TSABSCENT : TStatus::TSDEFAULT) << row;
  }
  // A record with every option field moved off its default shows that SetParameterDefaults resets
  // all of them while leaving ProbeFile alone.
  TZLparameters changed;
  changed.ProbeFile = "kept.txt";
  changed.Mismatches = 7;
  changed.GCutoff = -3.0;
  changed.Strand = TStrand::TSBOTH;
  changed.Allowed = TAllowed::NONE;
  changed.ResultStorage = TResultStorage::RSMORESTABLESITE;
  changed.ResultsFormat = TResultsFormat::RFDETAILED;
  changed.Conditions = {1.0, 0.01, 0.002, 1e-6, 1e-5, 50.0, 10.0, 60.0};
  changed.Iupac = true;
  SetParameterDefaults(list, changed);
  EXPECT_EQ(changed.ProbeFile, "kept.txt");
  EXPECT_EQ(changed.Mismatches, 0);
  EXPECT_EQ(changed.GCutoff, 0.0);
  EXPECT_EQ(changed.Strand, TStrand::TSDIRECT);
  EXPECT_EQ(changed.Allowed, TAllowed::MINOREQUAL);
  EXPECT_EQ(changed.ResultStorage, TResultStorage::RSALLSITES);
  EXPECT_EQ(changed.ResultsFormat, TResultsFormat::RFCOMPRESSED);
  // TConditions in field order: monovalent, Mg, dNTP, probe concentration, target concentration,
  // formamide, DMSO, temperature (compare the values set in AllPairsAppliedAndALaterPairWins).
  const TConditions defaults = {0.115, 0.0, 0.0, 2.5e-7, 0.0, 0.0, 0.0, 37.0};
  EXPECT_EQ(changed.Conditions, defaults);
  EXPECT_EQ(changed.Threads, DefaultThreads());
  EXPECT_GE(changed.Threads, 1);
  EXPECT_EQ(changed.ProbeShard, 1);
  EXPECT_EQ(changed.ProbeShards, 1);
  EXPECT_EQ(changed.TargetShard, 1);
  EXPECT_EQ(changed.TargetShards, 1);
  EXPECT_EQ(changed.IndexFile, "");
  EXPECT_FALSE(changed.Iupac);
}

// -IUPAC takes yes or no in any case; anything else is a usage error after its echo. The run
// settings record it only when it is yes.
TEST_F(ParametersTest, IupacYesOrNo) {
  // The echo repeats the name and value exactly as typed, then " ... OK".
  EXPECT_EQ(Apply({"-iupac", "Yes"}), "-iupac Yes ... OK\n");
  EXPECT_TRUE(record.Iupac);
  // SearchSettingsOf carries the flag into the search settings.
  EXPECT_TRUE(SearchSettingsOf(record).Iupac);
  // Returns the value of the IUPAC row of RunSettings, or "(none)" when no such row exists.
  const auto iupacSetting = [&] {
    std::string value = "(none)";
    for (const TRunSetting& setting : RunSettings(list, record))
      if (setting.Name == "IUPAC") value = setting.Value;
    return value;
  };
  EXPECT_EQ(iupacSetting(), "yes");
  // The comma operator runs Apply first and then reads record.Iupac, so "NO" in upper case clears
  // the flag.
  EXPECT_EQ((Apply({"-IUPAC", "NO"}), record.Iupac), false);
  // With the flag off, RunSettings lists no IUPAC row at all.
  EXPECT_EQ(iupacSetting(), "(none)");
  // Only the whole words yes or no are accepted: abbreviations, synonyms, digits, an empty value
  // and a trailing blank all throw.
  for (const char* value : {"y", "true", "1", "", "yes ", "nope"}) {
    std::ostringstream out;
    try {
      SetParams({"-IUPAC", value}, list, record, out);
      ADD_FAILURE() << "no error raised for " << value;
    } catch (const TUsageError& error) {
      EXPECT_THAT(error.what(), HasSubstr(std::string("The value ") + value + " of -IUPAC is not yes or no"));
    }
  }
}

// The parts of a run split into shards: "n/c" with 1 <= n <= c, anything else a usage error.
TEST_F(ParametersTest, ShardPartsAndIndexFile) {
  // Three pairs in one call with names in mixed case; "7/7" is the edge where the part equals the
  // count.
  EXPECT_EQ(Apply({"-probeshard", "2/3", "-TARGETSHARD", "7/7", "-IndexFile", "r.idx"}),
            "-probeshard 2/3 ... OK\n-TARGETSHARD 7/7 ... OK\n-IndexFile r.idx ... OK\n");
  EXPECT_TRUE(correct);
  EXPECT_EQ(record.ProbeShard, 2);
  EXPECT_EQ(record.ProbeShards, 3);
  EXPECT_EQ(record.TargetShard, 7);
  EXPECT_EQ(record.TargetShards, 7);
  EXPECT_EQ(record.IndexFile, "r.idx");
  // Each bad form in turn: part zero, part above count, no slash, zero count, a sign on either
  // side, two slashes, an inner blank, letters, a count just past the 32-bit maximum, and an empty
  // side.
  for (const char* value : {"0/3", "4/3", "3", "1/0", "-1/3", "+1/3", "1/3/3", "1 /3", "a/b", "1/2147483648", "/3", "2/"}) {
    SCOPED_TRACE(value);
    std::ostringstream out;
    try {
      SetParams({"-PROBESHARD", value}, list, record, out);
      ADD_FAILURE() << "no error raised";
    } catch (const TUsageError& error) {
      EXPECT_THAT(error.what(), HasSubstr(std::string("The value ") + value + " of -PROBESHARD"));
    }
  }
  // The same rule holds for -TARGETSHARD: 3/2 has its part above its count.
  EXPECT_THROW(Apply({"-TARGETSHARD", "3/2"}), TUsageError);
}

// Concentrations and thread counts: what converts, and what is a usage error.
TEST_F(ParametersTest, ConcentrationsAndThreads) {
  // The echo keeps the value text as typed ("2.5e-7"), not a reformatted number.
  EXPECT_EQ(Apply({"-NA", "0.05", "-CONC", "2.5e-7", "-threads", "3", "-RESULTSFORMAT", "table"}),
            "-NA 0.05 ... OK\n-CONC 2.5e-7 ... OK\n-threads 3 ... OK\n-RESULTSFORMAT table ... OK\n");
  EXPECT_TRUE(correct);
  EXPECT_EQ(record.Conditions.Monovalent, 0.05);
  EXPECT_EQ(record.Conditions.ProbeConc, 2.5e-7);
  EXPECT_EQ(record.Threads, 3);
  EXPECT_EQ(record.ResultsFormat, TResultsFormat::RFTABLE);
  // 1024 is the largest accepted thread count; 1025 in the list below throws.
  EXPECT_EQ((Apply({"-THREADS", "1024"}), record.Threads), 1024);
  // Concentrations must be finite and above zero, and a decimal comma is refused. Threads must be
  // a whole number from 1 to 1024, without overflow.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"-NA", "0"},      {"-NA", "-0.1"},      {"-NA", "nan"},     {"-CONC", "inf"},  {"-CONC", "0,001"},
      {"-CONC", "abc"},  {"-THREADS", "0"},    {"-THREADS", "1025"}, {"-THREADS", "-2"}, {"-THREADS", "2.5"},
      {"-THREADS", "x"}, {"-THREADS", "99999999999"}};
  for (const auto& [name, value] : bad) {
    std::ostringstream out;
    EXPECT_THROW(SetParams({name, value}, list, record, out), TUsageError) << name << ' ' << value;
    // The echo of a bad pair is written before the value is checked, so it still reads "... OK".
    EXPECT_EQ(out.str(), name + " " + value + " ... OK\n");
  }
}

// CheckParam returns the 1-based row of a name, or -1 when the name does not match.
TEST_F(ParametersTest, CheckParamMatchesWholeDashedNamesInAnyCase) {
  const struct {
    const char* token;
    int row;
  } cases[] = {
      {"-PROBEFILE", 1},
      {"-probefile", 1},
      {"-ProbeFile", 1},
      {"-targetlist", 2},
      {"-OutFile", 3},
      {"-gcutoff", 4},
      {"-MISMATCHES", 5},
      {"-strand", 6},
      {"-SitesFiltering", 7},
      {"-sitesambig", 8},
      {"-resultsFORMAT", 9},
      {"PROBEFILE", -1},
      {"--PROBEFILE", -1},
      {"-PROBE", -1},
      {"-PROBEFILES", -1},
      {"-", -1},
      {"", -1},
      {" -PROBEFILE", -1},
      {"-probefil\xC3\xA9", -1},
  };
  // A match needs one leading dash and the whole name in any letter case. A missing or doubled
  // dash, a prefix, an extra letter, a leading blank or a non-ASCII tail all give -1.
  for (const auto& c : cases) EXPECT_EQ(CheckParam(c.token, list), c.row) << '"' << c.token << '"';
}

TEST_F(ParametersTest, EchoesEachPairAndSkipsUnknownNamesWithoutShifting) {
  // "-bogus" is unknown, so it takes "-OUTFILE" as its value and both are skipped. This keeps
  // "-TargetList t.lst" aligned as a pair.
  const std::string echo = Apply({"-probefile", "Probes.TXT", "-bogus", "-OUTFILE", "-TargetList", "t.lst"});
  EXPECT_EQ(echo,
            "-probefile Probes.TXT ... OK\n"
            "-bogus...error\n"
            "-TargetList t.lst ... OK\n");
  // One unknown name is enough to make the call return false, even though every other pair was
  // applied.
  EXPECT_FALSE(correct);
  EXPECT_EQ(record.ProbeFile, "Probes.TXT");  // letter case kept
  EXPECT_EQ(record.DNAListFileName, "t.lst");
  EXPECT_EQ(record.ResultsFile, "");  // "-OUTFILE" stood at a value position
  // Only names that were applied move to TSGIVEN; the skipped -OUTFILE row stays absent.
  EXPECT_EQ(list[kProbeFileRow].Status, TStatus::TSGIVEN);
  EXPECT_EQ(list[kTargetListRow].Status, TStatus::TSGIVEN);
  EXPECT_EQ(list[kOutFileRow].Status, TStatus::TSABSCENT);
}

// An unknown name is said on standard error too, with the names it may have been meant for:
// a slip of a letter or two, the start of a name, another letter case or dashes.
TEST_F(ParametersTest, UnknownNameOnTheWarningsStreamWithTheNamesItMayMean) {
  // The first ten tokens each expect a suggestion; the last four expect none. "-TARGET" is the
  // start of three names, and all three are offered.
  const struct {
    const char* token;
    const char* said;
  } cases[] = {
      {"-MISMATCH", "zl5cmdl: Unknown parameter '-MISMATCH': did you mean -MISMATCHES?\n"},
      {"-mismatchs", "zl5cmdl: Unknown parameter '-mismatchs': did you mean -MISMATCHES?\n"},
      {"-TREADS", "zl5cmdl: Unknown parameter '-TREADS': did you mean -THREADS?\n"},
      {"-CUTOFF", "zl5cmdl: Unknown parameter '-CUTOFF': did you mean -GCUTOFF?\n"},
      {"--probefile", "zl5cmdl: Unknown parameter '--probefile': did you mean -PROBEFILE?\n"},
      {"OUTFILE", "zl5cmdl: Unknown parameter 'OUTFILE': did you mean -OUTFILE?\n"},
      {"-TARGET",
       "zl5cmdl: Unknown parameter '-TARGET': did you mean -TARGETLIST or -TARGETCONC or -TARGETSHARD?\n"},
      {"-FORMAMID", "zl5cmdl: Unknown parameter '-FORMAMID': did you mean -FORMAMIDE?\n"},
      {"-TMP", "zl5cmdl: Unknown parameter '-TMP': did you mean -TEMP?\n"},
      {"-NAA", "zl5cmdl: Unknown parameter '-NAA': did you mean -NA?\n"},
      {"-FOO", "zl5cmdl: Unknown parameter '-FOO'\n"},
      {"-OUTPUT", "zl5cmdl: Unknown parameter '-OUTPUT'\n"},
      {"-X", "zl5cmdl: Unknown parameter '-X'\n"},
      {"-", "zl5cmdl: Unknown parameter '-'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    std::ostringstream out;
    std::ostringstream warnings;
    // The optional fifth argument receives the warning. An unknown name returns false rather than
    // throwing.
    EXPECT_FALSE(SetParams({c.token, "2"}, list, record, out, &warnings));
    // The console echo of an unknown name has no value and no blank before "...error".
    EXPECT_EQ(out.str(), std::string(c.token) + "...error\n");  // the console's echo of an unknown name
    EXPECT_EQ(warnings.str(), c.said);
  }
  // Known names say nothing there.
  std::ostringstream out;
  std::ostringstream warnings;
  // Known names in any case leave the warnings stream empty.
  EXPECT_TRUE(SetParams({"-mismatches", "2", "-Na", "0.1"}, list, record, out, &warnings));
  EXPECT_EQ(warnings.str(), "");
}

// CloseNames accepts the token with its dash and returns the table names without it, the closest
// first.
TEST(CloseNamesTest, ClosestFirstAndNoneForFarOrTooShortWords) {
  EXPECT_EQ(CloseNames("-MISMATCH"), std::vector<std::string_view>{"MISMATCHES"});
  // A prefix shared by two names returns both.
  EXPECT_EQ(CloseNames("-SITES"), (std::vector<std::string_view>{"SITESAMBIG", "SITESFILTERING"}));
  EXPECT_EQ(CloseNames("-PROBESHART"), (std::vector<std::string_view>{"PROBESHARD"}));
  EXPECT_EQ(CloseNames("-conc"), std::vector<std::string_view>{"CONC"});
  EXPECT_TRUE(CloseNames("-S").empty());  // one letter begins too many names
  EXPECT_TRUE(CloseNames("").empty());
  EXPECT_TRUE(CloseNames("---").empty());
  // A word that is neither close to a name nor the start of one gives nothing.
  EXPECT_TRUE(CloseNames("-ZZZZZZ").empty());
}

TEST_F(ParametersTest, AllPairsAppliedAndALaterPairWins) {
  // Every row is given once; PROBEFILE, GCUTOFF and PROBESHARD are given a second time with new
  // values.
  Apply({"-PROBEFILE",      "p",    "-TARGETLIST", "t",          "-OUTFILE",       "o",
         "-GCUTOFF",        "-5",   "-MISMATCHES", "2",          "-STRAND",        "both",
         "-SITESFILTERING", "more", "-SITESAMBIG", "moststable", "-RESULTSFORMAT", "original",
         "-NA",             "0.2",  "-CONC",       "1e-6",       "-THREADS",       "2",
         "-PROBESHARD",     "1/2",  "-TARGETSHARD", "3/4",       "-INDEXFILE",     "i",
         "-MG",             "3e-3", "-DNTP",       "0.0008",     "-TARGETCONC",    "1e-7",
         "-FORMAMIDE",      "50",   "-DMSO",       "+7.5",       "-TEMP",          "-12.5",
         "-PROBEFILE",      "p2",   "-GCUTOFF",    "-7.25",      "-PROBESHARD",    "2/2",
         "-IUPAC",          "yes"});
  EXPECT_TRUE(correct);
  const TConditions conditions = {0.2, 0.003, 0.0008, 1e-6, 1e-7, 50.0, 7.5, -12.5};
  EXPECT_EQ(record.Conditions, conditions);
  // A row given twice is still simply TSGIVEN.
  for (int row = 1; row <= kParameterRows; ++row) EXPECT_EQ(list[row].Status, TStatus::TSGIVEN) << row;
  // The second value of each repeated name replaced the first.
  EXPECT_EQ(record.ProbeFile, "p2");
  EXPECT_EQ(record.DNAListFileName, "t");
  EXPECT_EQ(record.ResultsFile, "o");
  EXPECT_EQ(record.GCutoff, -7.25);
  EXPECT_EQ(record.Mismatches, 2);
  EXPECT_EQ(record.Strand, TStrand::TSBOTH);
  EXPECT_EQ(record.Allowed, TAllowed::ALLSITES);
  EXPECT_EQ(record.ResultStorage, TResultStorage::RSMORESTABLESITE);
  EXPECT_EQ(record.ResultsFormat, TResultsFormat::RFDETAILED);
  EXPECT_EQ(record.ProbeShard, 2);
  EXPECT_EQ(record.TargetShard, 3);
  EXPECT_EQ(record.IndexFile, "i");
}

TEST_F(ParametersTest, KeywordValuesAndTheirFallBacks) {
  struct Case {
    const char* value;
    TStrand strand;
  };
  // Only the exact words direct, comple and both match, in any case. "complementary" and "dir" are
  // not those words, so they fall back to both.
  for (const Case& c : {Case{"Direct", TStrand::TSDIRECT}, Case{"comple", TStrand::TSCOMPLEMENTARY},
                        Case{"BOTH", TStrand::TSBOTH}, Case{"complementary", TStrand::TSBOTH},
                        Case{"dir", TStrand::TSBOTH}}) {
    Apply({"-STRAND", c.value});
    EXPECT_EQ(record.Strand, c.strand) << c.value;
  }
  struct FilterCase {
    const char* value;
    TAllowed allowed;
  };
  // The words are allowed, atmost, more and none; anything else, such as "atmost2", falls back to
  // NONE.
  for (const FilterCase& c :
       {FilterCase{"allowed", TAllowed::ONLYDEFINED}, FilterCase{"AtMost", TAllowed::MINOREQUAL},
        FilterCase{"MORE", TAllowed::ALLSITES}, FilterCase{"none", TAllowed::NONE},
        FilterCase{"atmost2", TAllowed::NONE}}) {
    Apply({"-SITESFILTERING", c.value});
    EXPECT_EQ(record.Allowed, c.allowed) << c.value;
  }
  // Unknown values of these two leave whatever an earlier pair set, and still echo OK.
  EXPECT_EQ(Apply({"-SITESAMBIG", "MostStable", "-SITESAMBIG", "first"}),
            "-SITESAMBIG MostStable ... OK\n-SITESAMBIG first ... OK\n");
  EXPECT_EQ(record.ResultStorage, TResultStorage::RSMORESTABLESITE);
  Apply({"-SITESAMBIG", "all"});
  EXPECT_EQ(record.ResultStorage, TResultStorage::RSALLSITES);
  // "original" maps to RFDETAILED; the unknown "compact" that follows leaves it as it was.
  Apply({"-RESULTSFORMAT", "Original", "-RESULTSFORMAT", "compact"});
  EXPECT_EQ(record.ResultsFormat, TResultsFormat::RFDETAILED);
  // "reduced" maps to RFCOMPRESSED.
  Apply({"-RESULTSFORMAT", "reduced"});
  EXPECT_EQ(record.ResultsFormat, TResultsFormat::RFCOMPRESSED);
  Apply({"-RESULTSFORMAT", "Summary", "-RESULTSFORMAT", "per-probe"});
  EXPECT_EQ(record.ResultsFormat, TResultsFormat::RFSUMMARY);
  // Unknown keyword values never make the call fail.
  EXPECT_TRUE(correct);
}

// GCUTOFF accepts a sign, a missing leading or trailing digit, and an exponent; MISMATCHES accepts
// the whole signed 32-bit range, negatives included.
TEST_F(ParametersTest, NumbersConvertWithAPointAndNoRangeCheck) {
  const struct {
    const char* value;
    double cutoff;
  } cutoffs[] = {{"-12.5", -12.5}, {"0", 0.0}, {"+3", 3.0}, {".5", 0.5}, {"-1e1", -10.0}, {"7.", 7.0}};
  for (const auto& c : cutoffs) {
    Apply({"-GCUTOFF", c.value});
    EXPECT_EQ(record.GCutoff, c.cutoff) << c.value;
  }
  const struct {
    const char* value;
    std::int32_t mismatches;
  } counts[] = {
      {"3", 3}, {"+2", 2}, {"-1", -1}, {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
  for (const auto& c : counts) {
    Apply({"-MISMATCHES", c.value});
    EXPECT_EQ(record.Mismatches, c.mismatches) << c.value;
  }
}

// Each bad number throws at its own pair. The "-PROBEFILE later" pair after it is never applied,
// and no field keeps a partial value.
TEST_F(ParametersTest, BadNumberStopsAfterItsEchoNamingParameterAndValue) {
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"-GCUTOFF", "abc"},    {"-GCUTOFF", "1,5"},           {"-GCUTOFF", "nan"},
      {"-GCUTOFF", "inf"},    {"-gcutoff", "-Infinity"},     {"-GCUTOFF", "1e999"},
      {"-GCUTOFF", "12kcal"}, {"-GCUTOFF", "+-1"},           {"-GCUTOFF", "0x10"},
      {"-MISMATCHES", "3.5"}, {"-MISMATCHES", "2147483648"}, {"-mismatches", "two"},
      {"-MISMATCHES", "1e2"}, {"-MISMATCHES", "++1"},        {"-MISMATCHES", "-2147483649"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.value);
    // Reset inside the loop so that each case's record checks start from defaults.
    SetParameterDefaults(list, record);
    std::ostringstream out;
    try {
      SetParams({c.name, c.value, "-PROBEFILE", "later"}, list, record, out);
      ADD_FAILURE() << "no error raised";
    } catch (const TUsageError& error) {
      // The message names the parameter in upper case even when it was typed in lower case.
      const std::string upperName = std::string(c.name) == "-gcutoff"      ? "-GCUTOFF"
                                    : std::string(c.name) == "-mismatches" ? "-MISMATCHES"
                                                                           : c.name;
      EXPECT_THAT(error.what(), HasSubstr(upperName));
      // The value is quoted with a blank on each side.
      EXPECT_THAT(error.what(), HasSubstr(std::string(" ") + c.value + " "));
    }
    EXPECT_EQ(out.str(), std::string(c.name) + " " + c.value + " ... OK\n");
    EXPECT_EQ(record.ProbeFile, "");
    EXPECT_EQ(record.GCutoff, 0.0);
    EXPECT_EQ(record.Mismatches, 0);
  }
}

// A known name with no value after it throws after echoing "...error", and its row stays absent.
TEST_F(ParametersTest, NameInLastPlaceWithoutValue) {
  std::ostringstream out;
  EXPECT_THROW(SetParams({"-PROBEFILE", "p", "-outfile"}, list, record, out), TUsageError);
  EXPECT_EQ(out.str(), "-PROBEFILE p ... OK\n-outfile...error\n");
  EXPECT_EQ(list[kOutFileRow].Status, TStatus::TSABSCENT);
  // An unknown name there is just an unknown name.
  EXPECT_EQ(Apply({"-PROBEFILE", "p", "-bogus"}), "-PROBEFILE p ... OK\n-bogus...error\n");
  EXPECT_FALSE(correct);
}

// Pins the help layout: 32 lines in all. Only the lines at indexes 9, 11 and 13 keep trailing
// blanks; every other line ends in a visible character.
TEST(ShowHelpTest, LinesWithTheirTrailingBlanks) {
  std::ostringstream out;
  ShowHelp(out);
  const std::vector<std::string> lines = testutil::SplitLines(out.str());
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines.front(), "Syntax: ZL5 command line [-parameter] [value]");
  EXPECT_EQ(lines[19], "                  original: Original format of ZL results");
  EXPECT_EQ(lines[20], std::string(18, ' ') + "table   : One tab-separated row per site, with mismatches and Tm");
  EXPECT_EQ(lines[21], std::string(18, ' ') + "summary : One row per probe: sites by mismatches, best site");
  EXPECT_EQ(lines[22], "-NA             : Monovalent cation concentration for Tm (mol/L) [default = 0.115]");
  EXPECT_EQ(lines[23], "-CONC           : Probe concentration for Tm (mol/L) [default = 2.5e-7]");
  EXPECT_EQ(lines[24], "-MG             : Magnesium concentration for Tm (mol/L) [default = 0]");
  EXPECT_EQ(lines[25], "-DNTP           : dNTP concentration for Tm (mol/L) [default = 0]");
  EXPECT_EQ(lines[26], "-TARGETCONC     : Target concentration for Tm (mol/L, 0 = probe in excess) [default = 0]");
  EXPECT_EQ(lines[27], "-FORMAMIDE      : Formamide for Tm (% v/v) [default = 0]");
  EXPECT_EQ(lines[28], "-DMSO           : DMSO for Tm (% v/v) [default = 0]");
  EXPECT_EQ(lines[29], "-TEMP           : Hybridization temperature for dG_T and bound (C) [default = 37]");
  EXPECT_EQ(lines[30], "-IUPAC          : Degenerate probe letters pair with their bases (yes/no) [default = no]");
  EXPECT_EQ(lines[31], "-THREADS        : Number of threads for the search [default = all cores]");
  EXPECT_EQ(lines[9], "-SITESFILTERING : Filters for the report of sites: ");
  EXPECT_EQ(lines[11], "                  atmost  : Sites with less or at most the allowed number of   ");
  EXPECT_EQ(lines[13], "                  more    : Include some more sites with more mismatches than ");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i != 9 && i != 11 && i != 13) {
      EXPECT_NE(lines[i].back(), ' ') << "line " << i + 1;
    }
  }
  // The section rule is 27 stars, a 23-character title and 29 stars, which is 79 columns.
  EXPECT_EQ(lines[8], std::string(27, '*') + " Formatting parameters " + std::string(29, '*'));
  // The text of a new line fits a terminal of 80 columns.
  EXPECT_LT(lines[21].size(), 80u);
}

}  // namespace
}  // namespace dnasuite::params
