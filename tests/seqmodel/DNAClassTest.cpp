/*
 * Checks TDNAClass against files written to scratch space and against sequences set directly: how
 * a file's first line becomes the name and the rest an upper-cased sequence, how records are taken
 * in turn from a TSequenceReader, and what each call leaves in the object's state. Loading appends
 * to the text already held, so the tests call Clear first unless appending is the point. Clear
 * resets text, counters, file name and format but keeps name, shape, strand and the last position
 * used. Positions are 1-based, and positions outside the text give an empty result, zero or no
 * change.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/TempDir.h"
#include "seqmodel/DNAClass.h"
#include "seqmodel/SequenceReader.h"

namespace dnasuite {
namespace {

// The dnaclass_ prefix keeps these scratch names apart from those of other test files.
std::string WriteTemp(const std::string& name, const std::string& bytes) {
  return testutil::WriteScratchFile("dnaclass_" + name, bytes);
}

TDNAClass WithSequence(std::string seq) {
  TDNAClass dna;
  dna.SetSequence(std::move(seq));
  return dna;
}

// One file to load: its raw bytes, and the name and sequence expected after loading.
struct TLoadCase {
  const char* Label;
  std::string Bytes;
  std::string Name;
  std::string Sequence;
};

// The first line, '>' included, is the name and every later line joins the sequence, even a second
// '>' line, as "AC>B XGT" shows; only a to z are upper-cased, so signs, digits and a byte above
// 127 stay as they are. CR, LF and CR LF all end lines, white space at the very end is dropped,
// and Ctrl-Z ends the whole text, even inside the title.
TEST(DNAClassLoad, ReadsTitleAndSequenceByTheTextRules) {
  const std::vector<TLoadCase> cases = {
      {"title_kept_whole_sequence_upper_cased", ">seq1 test\nacgtn\nACGT\n", ">seq1 test", "ACGTNACGT"},
      {"title_keeps_its_case", ">Mixed Case\r\nAcGt", ">Mixed Case", "ACGT"},
      {"cr_only_line_ends", "t\rAC\rGT\r", "t", "ACGT"},
      {"cr_lf_line_ends", "t\r\nAC\r\nGT\r\n", "t", "ACGT"},
      {"inner_blanks_kept", "t\nAC G\tT\n", "t", "AC G\tT"},
      {"blanks_across_line_ends_kept", "t\nAC \n GT\n", "t", "AC  GT"},
      {"trailing_white_space_dropped", "t\nACGT  \t\n\n \r\n\t", "t", "ACGT"},
      {"second_title_joins_the_sequence", ">a\nAC\n>b x\ngt\n", ">a", "AC>B XGT"},
      {"only_a_to_z_upper_cased", "t\nac-1*\xe9z\n", "t", "AC-1*\xe9Z"},
      {"ctrl_z_ends_the_text",
       "t\nACGT\x1a"
       "CCCC\n",
       "t", "ACGT"},
      {"ctrl_z_after_blanks", "t\nAC  \x1aGG", "t", "AC"},
      {"ctrl_z_in_title", "ti\x1atle\nACGT", "ti", ""},
      {"only_a_title", ">just a title\n", ">just a title", ""},
      {"title_without_line_end", ">no end", ">no end", ""},
      {"empty_file", "", "", ""},
      {"other_control_characters_kept", "t\nA\fC\vG\n", "t", "A\fC\vG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::string path = WriteTemp(c.Label, c.Bytes);
    TDNAClass dna;
    // Filling and then clearing checks that Clear empties the text; since loading appends, a
    // leftover "stale" would show in the sequence.
    dna.SetSequence("stale");
    dna.Clear();
    // Loading succeeds even for an empty file or a title alone.
    EXPECT_TRUE(dna.LoadFromFile(path, std::cout));
    EXPECT_EQ(dna.Name(), c.Name);
    EXPECT_EQ(dna.Sequence(), c.Sequence);
    EXPECT_EQ(dna.GetDNALength(), static_cast<std::int32_t>(c.Sequence.size()));
    EXPECT_EQ(dna.FileName(), path);
    EXPECT_EQ(dna.FileFormat(), TFileFormat::ffFasta);
    // A load puts the position back at 1 and the strand at Direct.
    EXPECT_EQ(dna.IndexDNA(), 1);
    EXPECT_EQ(dna.Strand(), TDNAClass::TStrand::Direct);
  }
}

TEST(DNAClassLoad, SequenceSpanningManyReadBlocks) {
  // Blocks of the reader end inside lines, inside blank runs and inside the title.
  std::string title = ">" + std::string(70000, 'x');
  std::string bytes = title + "\n";
  std::string expected;
  for (int line = 0; line < 5000; ++line) {
    // Every seventh line mixes lower case, inner blanks and a trailing tab; the others are 30
    // plain bases.
    const std::string text = line % 7 == 0 ? "acgt  nnAC\t" : "ACGTACGTACGTACGTACGTACGTACGTAC";
    bytes += text + "\n";
    // The mixed lines are upper-cased by hand and keep their blanks and tab, as these fall inside
    // the sequence.
    expected += line % 7 == 0 ? "ACGT  NNAC\t" : text;
  }
  // The blank run ends the text, so all of it is trailing white space and is dropped.
  bytes += std::string(100000, ' ') + "\n";
  // The last line's tab is trailing white space unless the last line is plain text.
  while (!expected.empty() && (expected.back() == ' ' || expected.back() == '\t')) {
    expected.pop_back();
  }
  TDNAClass dna;
  ASSERT_TRUE(dna.LoadFromFile(WriteTemp("many_blocks", bytes), std::cout));
  EXPECT_EQ(dna.Name(), title);
  EXPECT_EQ(dna.Sequence(), expected);
}

// Without Clear the loaded CC lands after AAAA, and the counts are taken again over the whole
// text: A stays 4, C becomes 2.
TEST(DNAClassLoad, AppendsWithoutClearAndResetsComposition) {
  TDNAClass dna;
  dna.SetSequence("AAAA");
  EXPECT_EQ(dna.GetAContent(), 4);
  ASSERT_TRUE(dna.LoadFromFile(WriteTemp("append", "t\nCC\n"), std::cout));
  EXPECT_EQ(dna.Sequence(), "AAAACC");
  EXPECT_EQ(dna.GetAContent(), 4);
  EXPECT_EQ(dna.GetCContent(), 2);
}

TEST(DNAClassLoad, MissingFileOrDirectoryReportsAndKeepsPreviousName) {
  TDNAClass dna;
  ASSERT_TRUE(dna.LoadFromFile(WriteTemp("first", ">first\nACGT\n"), std::cout));
  // Turning the strand to Complementary first shows that neither Clear nor a failed load turns it
  // back.
  dna.GenerateComplementary();
  // Both a file in a missing directory and a directory path fail to open.
  for (const std::string& path : {testing::TempDir() + "no_such_dir/missing.fa", testing::TempDir()}) {
    SCOPED_TRACE(path);
    dna.Clear();
    // The message goes to the stream given, nothing to the console.
    std::ostringstream messages;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(dna.LoadFromFile(path, messages));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(messages.str(), "Cannot open file " + path + "\n");
    EXPECT_EQ(dna.GetDNALength(), 0);
    EXPECT_EQ(dna.Name(), ">first");
    // A failed load still sets the file name to the path and the format to ffFasta, yet keeps the
    // name from the earlier load.
    EXPECT_EQ(dna.FileName(), path);
    EXPECT_EQ(dna.FileFormat(), TFileFormat::ffFasta);
    EXPECT_EQ(dna.IndexDNA(), 1);
    EXPECT_EQ(dna.Strand(), TDNAClass::TStrand::Complementary);
  }
}

TEST(DNAClass, StartsEmptyAndClearKeepsNameAndShape) {
  TDNAClass dna;
  // A new object holds no text, file name "none", an unknown format, position 1, the direct strand
  // and a linear shape.
  EXPECT_EQ(dna.GetDNALength(), 0);
  EXPECT_EQ(dna.FileName(), "none");
  EXPECT_EQ(dna.FileFormat(), TFileFormat::ffUnknown);
  EXPECT_FALSE(dna.Checked());
  EXPECT_EQ(dna.IndexDNA(), 1);
  EXPECT_EQ(dna.Strand(), TDNAClass::TStrand::Direct);
  EXPECT_EQ(dna.ShapeMol(), TShapeMol::Linear);

  ASSERT_TRUE(dna.LoadFromFile(WriteTemp("clear", ">kept\nACGTACGT\n"), std::cout));
  dna.SetShapeMol(TShapeMol::Circular);
  // GetSection moves the position to 5, which Clear then keeps; ACGTACGT holds two C and two G, so
  // GC is 4.
  dna.GetSection(5, 2);
  EXPECT_EQ(dna.GetGCContent(), 4);
  dna.Clear();
  EXPECT_EQ(dna.Sequence(), "");
  EXPECT_EQ(dna.GetDNALength(), 0);
  EXPECT_EQ(dna.GetGCContent(), 0);
  EXPECT_EQ(dna.FileName(), "none");
  EXPECT_EQ(dna.FileFormat(), TFileFormat::ffUnknown);
  // Clear keeps the name, the position and the shape, while text, counters, file name and format
  // go back to their first values.
  EXPECT_EQ(dna.Name(), ">kept");
  EXPECT_EQ(dna.IndexDNA(), 5);
  EXPECT_EQ(dna.ShapeMol(), TShapeMol::Circular);
}

TEST(DNAClass, CompositionCountsOnceAndOnlyUpperCaseBases) {
  // Of the 12 characters only upper-case A, C, G and T count as bases; n, the blank, N, '-' and
  // lower-case g make the 5 others, AT is 2 + 3 and GC is 1 + 1.
  TDNAClass dna = WithSequence("AACGTTTn N-g");
  EXPECT_EQ(dna.GetAContent(), 2);
  EXPECT_EQ(dna.GetCContent(), 1);
  EXPECT_EQ(dna.GetGContent(), 1);
  EXPECT_EQ(dna.GetTContent(), 3);
  EXPECT_EQ(dna.GetATContent(), 5);
  EXPECT_EQ(dna.GetGCContent(), 2);
  EXPECT_EQ(dna.GetOtherBases(), 5);

  // Counters are stored: edits after counting do not show until the next SetSequence.
  dna.ChangeBase('G', 1);
  dna.AddBase('C');
  EXPECT_EQ(dna.GetGCContent(), 2);
  EXPECT_EQ(dna.GetDNALength(), 13);
  // After SetSequence("GG") GC is again 2, so AT falling from 5 to 0 is what shows the recount.
  dna.SetSequence("GG");
  EXPECT_EQ(dna.GetGCContent(), 2);
  EXPECT_EQ(dna.GetATContent(), 0);
}

// Counts how often GetComposition reaches GiveBase, to see that counting happens once.
class TCountingDNA : public TDNAClass {
 public:
  // Counts each call, then returns the base from TDNAClass, so results stay those of the base
  // class.
  char GiveBase(std::int64_t position) override {
    ++Reads;
    return TDNAClass::GiveBase(position);
  }
  // Number of GiveBase calls since construction; never reset.
  int Reads = 0;
};

TEST(DNAClass, AllOtherBasesAreCountedOnlyOnce) {
  TCountingDNA dna;
  dna.SetSequence("NNNNN");
  EXPECT_EQ(dna.GetOtherBases(), 5);
  EXPECT_EQ(dna.GetAContent(), 0);
  EXPECT_EQ(dna.GetGCContent(), 0);
  EXPECT_EQ(dna.GetOtherBases(), 5);
  // Four getter calls, one of them repeated, read each of the five bases exactly once.
  EXPECT_EQ(dna.Reads, 5);

  dna.SetSequence("");
  EXPECT_EQ(dna.GetOtherBases(), 0);
  // An empty text gives zero without reading any base.
  EXPECT_EQ(dna.Reads, 5);
}

TEST(DNAClass, SingleBasesAndIndexes) {
  TDNAClass dna = WithSequence("ACGT");
  // Positions run from 1 to the length; 0 and 5 lie outside and give '\0'.
  EXPECT_EQ(dna.GiveBase(1), 'A');
  EXPECT_EQ(dna.GiveBase(4), 'T');
  EXPECT_EQ(dna.GiveBase(0), '\0');
  EXPECT_EQ(dna.GiveBase(5), '\0');

  // The mirror index is length + 1 - position, so 1 and 4 swap; positions outside give 0.
  EXPECT_EQ(dna.GetComplementaryIndex(1), 4);
  EXPECT_EQ(dna.GetComplementaryIndex(4), 1);
  EXPECT_EQ(dna.GetComplementaryIndex(0), 0);
  EXPECT_EQ(dna.GetComplementaryIndex(5), 0);

  // ChangeBase stores the character as given, lower case included, and ignores positions 0 and 5
  // outside the text.
  dna.ChangeBase('n', 2);
  dna.ChangeBase('G', 5);
  dna.ChangeBase('G', 0);
  EXPECT_EQ(dna.Sequence(), "AnGT");
  // AddBase appends any character and lengthens the text by one.
  dna.AddBase('x');
  EXPECT_EQ(dna.Sequence(), "AnGTx");
  EXPECT_EQ(dna.GetDNALength(), 5);
}

TEST(DNAClass, ComplementAndAmbiguityTables) {
  TDNAClass dna;
  // Each standard and ambiguity letter maps to the letter of its complementary set; N, S, W and
  // '_' map to themselves.
  const std::string from = "ATGCRYMKHDBVSWN_";
  const std::string to = "TACGYRKMDHVBSWN_";
  for (std::size_t i = 0; i < from.size(); ++i) {
    EXPECT_EQ(dna.GetBaseComplementary(from[i]), to[i]) << from[i];
  }
  // Anything outside the table, lower case and U included, gives 'X'.
  for (char other : {'a', 'U', 'X', 'n', '1', ' ', '\0'}) {
    EXPECT_EQ(dna.GetBaseComplementary(other), 'X') << int(other);
  }

  const std::vector<std::pair<char, std::string>> sets = {
      {'A', "A"},    {'C', "C"},  {'G', "G"},  {'T', "T"},   {'R', "AG"},  {'Y', "CT"},  {'M', "AC"},
      {'K', "GT"},   {'W', "AT"}, {'S', "CG"}, {'H', "ACT"}, {'B', "CGT"}, {'V', "ACG"}, {'D', "AGT"},
      {'N', "ACGT"}, {'_', "_"},  {'a', ""},   {'U', ""},    {'X', ""},    {'-', ""}};
  // A letter gives the set of bases it stands for, '_' stands for itself, and any other character
  // gives the empty set.
  for (const auto& [base, members] : sets) {
    TBases expected;
    // The expectation is filled by each character's unsigned value, the same key the cast gives.
    for (char m : members) expected.set(static_cast<unsigned char>(m));
    EXPECT_EQ(dna.GetBases(base), expected) << base;
  }
}

struct TSectionCase {
  TShapeMol Shape;
  std::int32_t Position;
  std::int32_t Length;
  std::string Expected;
};

TEST(DNAClass, SectionsOnLinearAndCircularMolecules) {
  // On ACGTTGCAAC, length 10, a linear molecule refuses a section running past the end, as 8 with
  // length 5 does, while a circular one wraps: positions 8, 9, 10, 1, 2 give AACAC, and 10 with
  // length 3 gives C, A, C.
  const std::vector<TSectionCase> cases = {
      {TShapeMol::Linear, 1, 10, "ACGTTGCAAC"}, {TShapeMol::Linear, 3, 4, "GTTG"},
      {TShapeMol::Linear, 7, 4, "CAAC"},        {TShapeMol::Linear, 8, 5, ""},
      {TShapeMol::Linear, 11, 0, ""},           {TShapeMol::Linear, 0, 3, ""},
      {TShapeMol::Linear, 2, -1, ""},           {TShapeMol::Circular, 7, 4, "CAAC"},
      {TShapeMol::Circular, 8, 5, "AACAC"},     {TShapeMol::Circular, 10, 1, "C"},
      {TShapeMol::Circular, 10, 3, "CAC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.Position << " length " << c.Length
                                    << (c.Shape == TShapeMol::Linear ? " linear" : " circular"));
    TDNAClass dna = WithSequence("ACGTTGCAAC");
    dna.SetShapeMol(c.Shape);
    EXPECT_EQ(dna.GetSection(c.Position, c.Length), c.Expected);
    // The position is stored even when the section is refused, as for 0 and 11.
    EXPECT_EQ(dna.IndexDNA(), c.Position);
  }
}

TEST(DNAClass, ReversedAndComplementedSections) {
  TDNAClass dna = WithSequence("AACG");
  // The section is read backwards and complemented: AACG complements to TTGC, reversed CGTT;
  // GetInvComplementarySection gives the same here.
  EXPECT_EQ(dna.GetComplementarySection(1, 4), "CGTT");
  EXPECT_EQ(dna.GetInvComplementarySection(1, 4), "CGTT");
  EXPECT_EQ(dna.GetComplementarySection(2, 2), "GT");
  // Positions 2 and 3 hold AC, giving GT, and the position is left at 2.
  EXPECT_EQ(dna.IndexDNA(), 2);
  EXPECT_EQ(dna.GetComplementarySection(3, 5), "");

  TDNAClass ambiguous = WithSequence("ARnU");
  // Reversed, ARnU reads UnRA; U and n have no complement and become X, R becomes Y and A becomes
  // T.
  EXPECT_EQ(ambiguous.GetComplementarySection(1, 4), "XXYT");
}

TEST(DNAClass, GenerateComplementaryFlipsTextAndStrand) {
  TDNAClass dna = WithSequence("AACGT");
  // The whole text is replaced by its reversed complement, AACGT giving ACGTT; a second call
  // restores it, and the strand flips each time.
  dna.GenerateComplementary();
  EXPECT_EQ(dna.Sequence(), "ACGTT");
  EXPECT_EQ(dna.Strand(), TDNAClass::TStrand::Complementary);
  dna.GenerateComplementary();
  EXPECT_EQ(dna.Sequence(), "AACGT");
  EXPECT_EQ(dna.Strand(), TDNAClass::TStrand::Direct);

  TDNAClass even = WithSequence("AGRN");
  // With an even length no base stays in the middle: AGRN gives NYCT.
  even.GenerateComplementary();
  EXPECT_EQ(even.Sequence(), "NYCT");
  TDNAClass empty;
  // An empty text still flips the strand.
  empty.GenerateComplementary();
  EXPECT_EQ(empty.Sequence(), "");
  EXPECT_EQ(empty.Strand(), TDNAClass::TStrand::Complementary);
}

TEST(DNAClassLoadRecord, LoadsRecordsInTurnWithTheirTitles) {
  const std::string path = WriteTemp("dna_records", ">a\nacgt\n>b\nGG\n");
  TSequenceReader reader;
  ASSERT_TRUE(reader.Open(path));
  TDNAClass dna;
  // Clear before each record starts the load from an empty text.
  dna.Clear();
  ASSERT_EQ(dna.LoadRecord(reader, path), TRecordStatus::Read);
  EXPECT_EQ(dna.Name(), ">a");
  EXPECT_EQ(dna.GetDNALength(), 4);
  // The file holds acgt, yet A counts 1; as lower-case bases are not counted, the record was
  // upper-cased on loading.
  EXPECT_EQ(dna.GetAContent(), 1);
  dna.Clear();
  ASSERT_EQ(dna.LoadRecord(reader, path), TRecordStatus::Read);
  EXPECT_EQ(dna.Name(), ">b");
  EXPECT_EQ(dna.Sequence(), "GG");
  EXPECT_EQ(dna.GetGContent(), 2);
  EXPECT_EQ(dna.FileName(), path);
  dna.Clear();
  // Past the last record End is returned and the name of the previous record stays.
  EXPECT_EQ(dna.LoadRecord(reader, path), TRecordStatus::End);
  EXPECT_EQ(dna.Name(), ">b");
}

}  // namespace
}  // namespace dnasuite
