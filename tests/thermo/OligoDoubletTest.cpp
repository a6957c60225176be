#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "thermo/OligoDoublet.h"
#include "thermo/TestFiles.h"

namespace dnasuite {
namespace {

using testing_thermo::MissingFile;
using testing_thermo::TCoutCapture;
using testing_thermo::WriteTempFile;

// Watson-Crick stacks with the initiation and symmetry terms, as the writer lays them out.
const std::string kDoubletFile =
    "! Comments\n"
    "columns 4\n"
    "autor unknown\n"
    "data NNvalues\n"
    "> AA -7.90 -22.20 -1.00\n"
    "> AT -7.20 -20.40 -0.88\n"
    "> TA -7.20 -21.30 -0.58\n"
    "> CA -8.50 -22.70 -1.45\n"
    "> GT -8.40 -22.40 -1.44\n"
    "> CT -7.80 -21.00 -1.28\n"
    "> GA -8.20 -22.20 -1.30\n"
    "> CG -10.60 -27.20 -2.17\n"
    "> GC -9.80 -24.40 -2.24\n"
    "> GG -8.00 -19.90 -1.84\n"
    "! Comments\n"
    "data INIvalues\n"
    "> GC 0.10 -2.80 0.98\n"
    "> AT 2.30 4.10 1.03\n"
    "data SYMvalues\n"
    "> symmet 0.00 -1.40 0.43\n";

std::unique_ptr<TOligoDoublet> Load(const std::string& name, const std::string& text) {
  return TOligoDoublet::Create(WriteTempFile(name, text));
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(OligoDoubletTest, ReadsStacksInitiationAndSymmetry) {
  TCoutCapture console;
  auto model = Load("doublet.txt", kDoubletFile);
  EXPECT_EQ(console.Text(), "");
  EXPECT_EQ(model->TableEnergy()[0].NN, "AA");
  EXPECT_EQ(model->TableEnergy()[9].NN, "GG");
  EXPECT_DOUBLE_EQ(model->TableEnergy()[9].Enthalpy, -8.0);
  EXPECT_DOUBLE_EQ(model->InitEnergies().GCend.Gibbs, 0.98);
  EXPECT_DOUBLE_EQ(model->InitEnergies().ATend.Entropy, 4.1);
  EXPECT_DOUBLE_EQ(model->SymmetryEner().Entropy, -1.4);
}

TEST(OligoDoubletTest, StackSumsAndMeltingTemperature) {
  auto model = Load("doublet.txt", kDoubletFile);
  // ACGT: AC and GT (one class, row GT) and CG; self-complementary, no G/C end.
  model->SetOligonucleotide("ACGT");
  EXPECT_NEAR(model->GetEnthalpy(), -27.4, 1e-9);
  EXPECT_NEAR(model->GetEntropy(), -72.0, 1e-9);
  EXPECT_NEAR(model->GetGibbs(), -5.05, 1e-9);
  EXPECT_EQ(model->GetGCsEnd(), 0);
  // (-27.4 + 2 x 2.3) x 1000 / (-72.0 + 2 x 4.1 - 1.4 + 0.368 x 3 x ln 0.115 + 1.987 x ln 0.001)
  EXPECT_NEAR(model->GetTm(), 7.25, 0.005);  // symmetry term, the strand pairing with itself
  // AACG: not self-complementary (the probe in excess of its target), one G/C end.
  model->SetOligonucleotide("AACG");
  EXPECT_EQ(model->GetGCsEnd(), 1);
  // (-26.9 + 2.3 + 0.1) x 1000 / (-71.8 + 4.1 - 2.8 + 0.368 x 3 x ln 0.115 + 1.987 x ln 0.001)
  EXPECT_NEAR(model->GetTm(), 9.72, 0.005);
  model->SetOligonucleotide("");
  EXPECT_EQ(model->GetGCsEnd(), 0);
}

// A denominator or an enthalpy that is 0 in the file's decimals has no melting temperature,
// however floating point rounds the sum: a few units of its last place below 0 made a Tm of
// 2e19 degrees, or of -273.15. "AT" is self-complementary, with two A.T ends: its sums are
// the AT stack, the AT initiation twice and the symmetry term (and, at Na and C of 1, no more).
TEST(OligoDoubletTest, SumsThatAreZeroInDecimalsGiveNoMeltingTemperature) {
  struct TCase {
    const char* Name;
    const char* Stack;     // enthalpy and entropy of the AT stack
    const char* Initial;   // of the AT initiation
    const char* Symmetry;  // of the symmetry term
    double Na;
    double Conc;
  };
  const TCase cases[] = {
      // -9.0 + 2 x 3.9 + 1.2 = 0, rounded to -2.2e-16.
      {"enthalpy", "-9.00 -20.00", "3.90 4.10", "1.20 -1.40", 0.115, 0.001},
      // -3.0 + 2 x 1.2 + 0.6 = 0, rounded to -1.1e-16; ln 1 = 0 takes nothing away.
      {"denominator", "-7.20 -3.00", "2.30 1.20", "0.00 0.60", 1.0, 1.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string text = "data NNvalues\n";
    for (const char* stack : {"AA", "AT", "TA", "CA", "GT", "CT", "GA", "CG", "GC", "GG"})
      text += std::string("> ") + stack + " " + (std::string(stack) == "AT" ? c.Stack : "-8.00 -20.00") +
              " -1.00\n";
    text += "data INIvalues\n> GC 0.10 -2.80 0.98\n> AT " + std::string(c.Initial) + " 1.03\n";
    text += "data SYMvalues\n> symmet " + std::string(c.Symmetry) + " 0.43\n";
    auto model = Load("doublet_zero.txt", text);
    model->SetNa(c.Na);
    model->SetConc(c.Conc);
    model->SetOligonucleotide("AT");
    EXPECT_TRUE(std::isnan(model->GetTm())) << model->GetTm();
  }
}

TEST(OligoDoubletTest, SaveWritesTheLayoutThatReadsBack) {
  const std::string path = WriteTempFile("doublet_saved.txt", kDoubletFile);
  auto model = TOligoDoublet::Create(path);
  model->SaveEnergies();
  EXPECT_EQ(FileText(path),
            "! Comments\ncolumns 4\nautor unknown\ndata NNvalues\n"
            "> AA -7.90 -22.20 -1.00\n> AT -7.20 -20.40 -0.88\n> TA -7.20 -21.30 -0.58\n"
            "> CA -8.50 -22.70 -1.45\n> GT -8.40 -22.40 -1.44\n> CT -7.80 -21.00 -1.28\n"
            "> GA -8.20 -22.20 -1.30\n> CG -10.60 -27.20 -2.17\n> GC -9.80 -24.40 -2.24\n"
            "> GG -8.00 -19.90 -1.84\n"
            "! Comments\ndata INIvalues\n> GC 0.10 -2.80 0.98\n> AT 2.30 4.10 1.03\n"
            "data SYMvalues\n> symmet 0.00 -1.40 0.43\n");
  auto reread = TOligoDoublet::Create(path);
  for (std::size_t k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(reread->TableEnergy()[k].NN, model->TableEnergy()[k].NN);
    EXPECT_DOUBLE_EQ(reread->TableEnergy()[k].Gibbs, model->TableEnergy()[k].Gibbs);
  }
}

TEST(OligoDoubletTest, SaveToAnUncreatableFileThrows) {
  TOligoDoublet model(::testing::TempDir() + "no_such_dir/doublet.txt");
  EXPECT_THROW(model.SaveEnergies(), std::runtime_error);
}

TEST(OligoDoubletTest, SectionAndRowRules) {
  auto model = Load("doublet_rules.txt",
                    "> AA 9 9 9\n"  // before any section: ignored
                    "data NNvalues\n"
                    "! AA 1 1 1\n"        // a comment
                    "!note CC 1.5 1 1\n"  // not a comment: row 1
                    "autor GG 2 2 2\n"    // inside a section: row 2
                    "\n"                  // too short: no row
                    "> AT 3\n"            // too short: no row
                    "> r3 3 3 3\n> r4 4 4 4\n> r5 5 5 5\n> r6 6 6 6\n> r7 7 7 7\n"
                    "> r8 8 8 8\n> r9 9 9 9\n> r10 10 10 10\n"
                    "> r11 11 11 11\n> r12 12 12 12\n"  // past ten rows: ignored
                    "data INIvalues\n"
                    "> CG 1 2 3\n"  // any name but GC fills ATend
                    "> GC 4 5 6\n"
                    "> AT 7 8 9\n"  // third row: section closed
                    "data other\n"
                    "> x 1 2 3\n");
  const TableNNenergies& table = model->TableEnergy();
  EXPECT_EQ(table[0].NN, "CC");
  EXPECT_DOUBLE_EQ(table[0].Enthalpy, 1.5);
  EXPECT_EQ(table[1].NN, "GG");
  EXPECT_EQ(table[2].NN, "r3");
  EXPECT_EQ(table[9].NN, "r10");
  EXPECT_DOUBLE_EQ(model->InitEnergies().ATend.Gibbs, 3.0);
  EXPECT_DOUBLE_EQ(model->InitEnergies().GCend.Enthalpy, 4.0);
}

TEST(OligoDoubletTest, DataLineRestartsTheRowCount) {
  auto model = Load("doublet_restart.txt",
                    "data NNvalues\n> AA 1 1 1\n> CC 2 2 2\n"
                    "data NNvalues\n> GG 3 3 3\n");
  EXPECT_EQ(model->TableEnergy()[0].NN, "GG");
  EXPECT_EQ(model->TableEnergy()[1].NN, "CC");
}

TEST(OligoDoubletTest, MissingFileLeavesAnEmptyUsableModel) {
  TCoutCapture console;
  auto model = TOligoDoublet::Create(MissingFile());
  EXPECT_EQ(console.Text(), "");  // the program says it
  EXPECT_EQ(model->ReadFaults(), std::vector<std::string>{"Cannot open file " + MissingFile()});
  EXPECT_EQ(model->TableEnergy()[0].NN, "");
  EXPECT_EQ(model->InitEnergies().GCend.Enthalpy, 0.0);
  model->SetOligonucleotide("ACGT");
  EXPECT_EQ(model->GetGibbs(), 0.0);
}

TEST(OligoDoubletTest, NumberThatDoesNotConvertClearsTablesButKeepsSymmetry) {
  TCoutCapture console;
  const std::string path = WriteTempFile("doublet_bad.txt",
                                         "data SYMvalues\n> symmet 1 -1.4 0.4\n"
                                         "data INIvalues\n> GC 0.1 -2.8 0.98\n"
                                         "data NNvalues\n> AA -7.9 -22.2 -1.0\n"
                                         "> CC -8.0 oops -1.8\n"
                                         "> GG -8.0 -19.9 -1.84\n");
  auto model = TOligoDoublet::Create(path);
  EXPECT_EQ(console.Text(), "");  // the program says it
  EXPECT_EQ(model->ReadFaults(), std::vector<std::string>{"Cannot open file " + path});
  EXPECT_EQ(model->TableEnergy()[0].NN, "");
  EXPECT_EQ(model->TableEnergy()[0].Enthalpy, 0.0);
  EXPECT_EQ(model->InitEnergies().GCend.Gibbs, 0.0);
  EXPECT_DOUBLE_EQ(model->SymmetryEner().Enthalpy, 1.0);
}

}  // namespace
}  // namespace dnasuite
