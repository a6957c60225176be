#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "thermo/OligoMismatch.h"
#include "thermo/TestFiles.h"

namespace dnasuite {
namespace {

using testing_thermo::MissingFile;
using testing_thermo::ShippedInitFile;
using testing_thermo::ShippedNNFile;
using testing_thermo::TCoutCapture;
using testing_thermo::WriteTempFile;

const std::string kBases = "ACGT";

// A data line of the mismatch energy file for a four-letter key.
std::string StackLine(const std::string& key, const std::string& values) {
  std::string line(1, '>');
  line.append(key, 0, 2).append(1, '\t').append(key, 2, 2).append(1, '\t');
  return line.append(values).append(1, '\n');
}

// Every stack at H -8, S -20, G -1, then the given lines (later lines win): the totals
// count the steps that are counted.
std::string UniformTable(const std::string& overrides = "") {
  std::string text = "uniform test table\n";
  for (char a : kBases)
    for (char b : kBases)
      for (char c : kBases)
        for (char d : kBases) text += StackLine({a, b, c, d}, "-8\t-20\t-1");
  return text + overrides;
}

std::unique_ptr<TOligoMismatch> Model(const std::string& name, const std::string& nnText) {
  return TOligoMismatch::Create(WriteTempFile(name, nnText), ShippedInitFile());
}

// Partner strand (5'->3') of probe with the letters facing the given probe positions
// (1-based) made mismatches: the same letter faces the probe's letter.
std::string Partner(const std::string& probe, const std::vector<int>& mismatches) {
  TOligoMismatch helper("", "");
  helper.SetOligonucleotide(probe);
  std::string partner = helper.GetComplement();
  const int length = static_cast<int>(probe.size());
  for (int p : mismatches) partner[static_cast<std::size_t>(length - p)] = probe[p - 1];
  return partner;
}

char ClassCode(TSubstructure substructure) {
  switch (substructure) {
    case TSubstructure::UNDEFINED:
      return 'U';
    case TSubstructure::ENDMIS5:
      return 'e';
    case TSubstructure::ENDMIS3:
      return 'E';
    case TSubstructure::DOUBINT:
      return 'I';
    case TSubstructure::DOUBEX3:
      return 'X';
    case TSubstructure::DOUBEX5:
      return 'x';
    case TSubstructure::PERFECT:
      return 'P';
    case TSubstructure::PENSING3:
      return 'N';
    case TSubstructure::PENSING5:
      return 'n';
    case TSubstructure::SINGMIS5:
      return 's';
    case TSubstructure::SINGMIS3:
      return 'S';
  }
  return '?';
}

// Classes of the steps of the last evaluation, one code per step.
std::string Classes(const TOligoMismatch& model) {
  std::string codes;
  for (int m = 0; m + 1 < model.Len(); ++m) {
    codes += ClassCode(model.SecondaryStrc()[static_cast<std::size_t>(m)].Strc);
  }
  return codes;
}

double Evaluate(TOligoMismatch& model, const std::string& probe, const std::string& partner,
                bool checkEnds = true) {
  model.SetOligonucleotide(probe);
  model.SetComplement(partner);
  model.SetCheckEnds(checkEnds);
  model.CheckPairingProperties();
  return model.GetGibbs();
}

TEST(OligoMismatchTest, WorkedExample) {
  // CAGC is listed; the duplex reads it from the other strand as CGAC.
  auto model =
      Model("worked.thm", StackLine("GTCA", "-8.4\t-22.4\t-1.44") + StackLine("TAAT", "-7.2\t-21.3\t-0.58") +
                              StackLine("CAGC", "1.9\t3.7\t0.75"));
  // ACGTAC against GTACAA: probe positions 1 and 2 face A and A.
  EXPECT_NEAR(Evaluate(*model, "ACGTAC", "GTACAA"), -3.46, 1e-9);
  EXPECT_NEAR(model->GetEnthalpy(), -24.0, 1e-9);
  EXPECT_NEAR(model->GetEntropy(), -66.1, 1e-9);
  EXPECT_EQ(Classes(*model), "xePPP");
  EXPECT_EQ(model->GetComplement(), "GTACAA");

  const TStructureNN& first = model->SecondaryStrc()[0];
  EXPECT_EQ(first.M, 1);
  EXPECT_EQ(first.ParM, "AC");
  EXPECT_EQ(first.ParN, "AA");
  const TStructureNN& second = model->SecondaryStrc()[1];
  EXPECT_EQ(second.ParM, "CG");
  EXPECT_EQ(second.ParN, "AC");
  EXPECT_EQ(second.G, 0.0);  // taken out by the frayed-end walk
  const TStructureNN& last = model->SecondaryStrc()[4];
  EXPECT_EQ(last.M, 5);
  EXPECT_EQ(last.ParM, "AC");
  EXPECT_EQ(last.ParN, "TG");
  EXPECT_DOUBLE_EQ(last.G, -1.44);
  EXPECT_EQ(model->FlagSub(), 1011);
  EXPECT_EQ(model->Substructure(), TSubstructure::PERFECT);

  // Without the end check the mismatched inner step stays in.
  EXPECT_NEAR(Evaluate(*model, "ACGTAC", "GTACAA", false), -2.71, 1e-9);
  EXPECT_EQ(Classes(*model), "xsPPP");
  EXPECT_DOUBLE_EQ(model->SecondaryStrc()[1].G, 0.75);
}

struct TStepCase {
  std::vector<int> mismatches;  // probe positions, 1-based
  bool checkEnds;
  const char* classes;  // one code per step, see ClassCode
  double gibbs;         // counted steps x -1
};

TEST(OligoMismatchTest, StepClassesAndFrayedEnds) {
  auto model = Model("uniform.thm", UniformTable());
  const std::string probe = "ACGTTGCA";
  const TStepCase cases[] = {
      {{}, true, "PPPPPPP", -7.0},
      {{1}, true, "ePPPPPP", -6.0},  // terminal mismatch: no walk
      {{2}, true, "nePPPPP", -6.0},  // walk takes the inner step out
      {{2}, false, "nsPPPPP", -7.0},
      {{4}, true, "PPSsPPP", -7.0},  // inner mismatch: both steps count
      {{4, 5}, true, "PPSIsPP", -7.0},
      {{8}, true, "PPPPPPE", -6.0},
      {{7}, true, "PPPPPEN", -6.0},
      {{7, 8}, true, "PPPPPEX", -5.0},
      {{1, 2}, true, "xePPPPP", -5.0},
      {{1, 2, 3}, true, "xxePPPP", -4.0},
      {{1, 3}, true, "eSsPPPP", -6.0},
      {{2, 4}, true, "neSePPP", -5.0},  // one paired base, then another mismatch
      {{1, 8}, true, "ePPPPPE", -5.0},
      {{1, 2, 3, 4, 5, 6, 7, 8}, true, "xxxxxxX", 0.0},
  };
  for (const TStepCase& c : cases) {
    const std::string partner = Partner(probe, c.mismatches);
    SCOPED_TRACE(partner);
    EXPECT_NEAR(Evaluate(*model, probe, partner, c.checkEnds), c.gibbs, 1e-9);
    EXPECT_EQ(Classes(*model), c.classes);
    EXPECT_NEAR(model->GetEnthalpy(), 8.0 * c.gibbs, 1e-9);
    EXPECT_NEAR(model->GetEntropy(), 20.0 * c.gibbs, 1e-9);
  }
}

TEST(OligoMismatchTest, UnstableStacksNextToAMismatchDoNotCount) {
  // ACTC: the first step of ACGTTGCA with a mismatch at position 2; GTCT: its third step
  // with mismatches at 2 and 4.
  auto model =
      Model("unstable.thm", UniformTable(StackLine("ACTC", "3\t7\t0.5") + StackLine("GTCT", "2\t5\t0.3")));
  const std::string probe = "ACGTTGCA";
  EXPECT_NEAR(Evaluate(*model, probe, Partner(probe, {2})), -5.0, 1e-9);
  EXPECT_EQ(Classes(*model), "nePPPPP");
  const TStructureNN& first = model->SecondaryStrc()[0];
  EXPECT_EQ(first.H, 0.0);  // the free energy decides for all three quantities
  EXPECT_EQ(first.S, 0.0);
  EXPECT_NEAR(Evaluate(*model, probe, Partner(probe, {2, 4})), -3.0, 1e-9);
  EXPECT_EQ(Classes(*model), "nenePPP");
}

TEST(OligoMismatchTest, ShortDuplexes) {
  auto model = Model("uniform.thm", UniformTable());
  EXPECT_EQ(Evaluate(*model, "AC", "GT"), 0.0);  // first and last at once
  EXPECT_EQ(Classes(*model), "U");
  EXPECT_EQ(model->SecondaryStrc()[0].ParM, "AC");
  for (const char* probe : {"A", ""}) {
    SCOPED_TRACE(probe);
    EXPECT_EQ(Evaluate(*model, probe, probe), 0.0);
    EXPECT_EQ(model->SecondaryStrc()[0].M, 0);
    EXPECT_EQ(model->SecondaryStrc()[0].ParM, "");
  }
}

TEST(OligoMismatchTest, PartnerStrandsOfOtherLengthsAreCut) {
  auto model = Model("uniform.thm", UniformTable());
  model->SetOligonucleotide("ACGTAC");
  model->SetComplement("GTACGTTT");  // a longer partner keeps its first letters
  EXPECT_EQ(model->GetComplement(), "GTACGT");
  EXPECT_EQ(model->Sequence(), "ACGTAC");
  EXPECT_EQ(model->GetSymmetry(), TypeSymmetry::NON_SELF);
  model->SetComplement("CGT");  // a shorter one cuts the probe
  EXPECT_EQ(model->Sequence(), "ACG");
  EXPECT_EQ(model->Len(), 3);
  model->CheckPairingProperties();
  EXPECT_EQ(Classes(*model), "PP");
  EXPECT_NEAR(model->GetGibbs(), -2.0, 1e-9);
}

TEST(OligoMismatchTest, SymmetryComparesWithThePartnerSet) {
  TOligoMismatch model("", "");
  model.SetOligonucleotide("AAAA");
  model.SetComplement("AAAA");
  EXPECT_EQ(model.GetSymmetry(), TypeSymmetry::SELF_COM);
}

TEST(OligoMismatchTest, WithoutPartnerTheProbeMeetsItsPerfectComplement) {
  auto model = Model("uniform.thm", UniformTable());
  model->SetOligonucleotide("ACGTTGCA");
  EXPECT_NEAR(model->GetGibbs(), -7.0, 1e-9);
  EXPECT_EQ(model->GetComplement(), "TGCAACGT");
  EXPECT_EQ(Classes(*model), "PPPPPPP");
}

TEST(OligoMismatchTest, MismatchFileFillsBothReadingsOfAStack) {
  TCoutCapture console;
  auto model = Model("readings.thm", "header line\n" + StackLine("ACTG", "-8.4\t-22.4\t-1.44") +
                                         ">A T\tT A\t-7.2\t-20.4\t-0.88\n"  // blanks inside fields vanish
                                         " >CC\tGG\t1\t1\t1\n"              // begins with a blank: ignored
                                         ">\tGA\t\tCT\t-8.2\t-22.2\t-1.3\textra\n");  // empty fields drop out
  EXPECT_EQ(console.Text(), "");
  const TTableNN& table = model->TableNN();
  EXPECT_EQ(table[30].NNNN, "ACTG");
  EXPECT_EQ(table[180].NNNN, "GTCA");
  EXPECT_DOUBLE_EQ(table[180].Gibbs, -1.44);
  EXPECT_DOUBLE_EQ(table[180].Enthalpy, -8.4);
  EXPECT_EQ(table[model->SequenceToNumeric("ATTA")].NNNN, "ATTA");  // its own reverse
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("ATTA", TThermodynamic::ENTROPY), -20.4);
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("TCAG", TThermodynamic::GIBBS), -1.3);
  EXPECT_EQ(table[model->SequenceToNumeric("CCGG")].NNNN, "");
}

TEST(OligoMismatchTest, MismatchFileFaultyLines) {
  const std::string text = StackLine("AAAA", "1\t1\t1") +
                           StackLine("AAAA", "2\t2\t2") +         // the later line wins
                           StackLine("CCCC", "x\t1,5\t-0.5e1") +  // not numbers count 0; "." notation only
                           StackLine("GGGG", "+1.5\t.5\t5.") +
                           ">TT\tTT\t3\t3\n"      // too short: skipped
                           ">TTT\tTT\t4\t4\t4\n"  // five letters: skipped
                           ">TT\tT\t5\t5\t5\n"    // three letters: skipped
                           ">TN\tTT\t6\t6\t6\n"   // not bases: skipped
                           ">tt\ttt\t7\t7\t7\n"
                           "\n\n" +
                           StackLine("CACA", "8\t8\t8");  // empty lines go unnoticed
  TCoutCapture console;
  auto model = Model("faulty.thm", text);
  EXPECT_EQ(console.Text(), "");
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("AAAA", TThermodynamic::ENTHALPY), 2.0);
  EXPECT_EQ(model->GetThermodynamicProperty("CCCC", TThermodynamic::ENTHALPY), 0.0);
  EXPECT_EQ(model->GetThermodynamicProperty("CCCC", TThermodynamic::ENTROPY), 0.0);
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("CCCC", TThermodynamic::GIBBS), -5.0);
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("GGGG", TThermodynamic::ENTHALPY), 1.5);
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("GGGG", TThermodynamic::ENTROPY), 0.5);
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("GGGG", TThermodynamic::GIBBS), 5.0);
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("ACAC", TThermodynamic::GIBBS), 8.0);
  int filled = 0;
  for (const TNNvalues& entry : model->TableNN()) filled += entry.NNNN.empty() ? 0 : 1;
  EXPECT_EQ(filled, 5);  // AAAA, CCCC, GGGG and CACA with its reverse ACAC
}

TEST(OligoMismatchTest, LookupOfOtherKeys) {
  auto model = Model("uniform.thm", UniformTable(StackLine("ACGT", "1\t2\t3")));
  EXPECT_EQ(model->GetThermodynamicProperty("ACG", TThermodynamic::GIBBS), 0.0);
  EXPECT_EQ(model->GetThermodynamicProperty("ACGTA", TThermodynamic::GIBBS), 0.0);
  EXPECT_EQ(model->SubstructureProperty(TSubstructure::PERFECT, "ACGTA", TThermodynamic::GIBBS), 0.0);
  // Other letters read the entry of the code they get: NCGT is read as CCGT.
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("NCGT", TThermodynamic::GIBBS), -1.0);
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("ACGT", TThermodynamic::ENTHALPY), 1.0);
  EXPECT_DOUBLE_EQ(model->SubstructureProperty(TSubstructure::SINGMIS5, "ACGT", TThermodynamic::ENTROPY),
                   2.0);
  EXPECT_EQ(model->SubstructureProperty(TSubstructure::ENDMIS3, "ACGT", TThermodynamic::GIBBS), 0.0);
  EXPECT_EQ(model->SubstructureProperty(TSubstructure::PENSING3, "ACGT", TThermodynamic::GIBBS),
            0.0);  // positive free energy
}

TEST(OligoMismatchTest, InitiationFile) {
  const std::string path = WriteTempFile("init_order.thm",
                                         "comment\n>SM\t0\t-1.4\t0.43\n>GC\t0.1\t-2.8\t0.98\n"
                                         ">XX\tnot\ta\tnumber\n>AT\t2.3\n"  // other name, short row
                                         ">AT\t2.3\t4.1\t1.03\n");
  TCoutCapture console;
  auto model = TOligoMismatch::Create(WriteTempFile("empty.thm", ""), path);
  EXPECT_EQ(console.Text(), "");
  EXPECT_EQ(model->InitFileSrc(), path);
  EXPECT_DOUBLE_EQ(model->SymmetryEner().Entropy, -1.4);
  EXPECT_DOUBLE_EQ(model->InitEnergies().GCend.Gibbs, 0.98);
  EXPECT_DOUBLE_EQ(model->InitEnergies().ATend.Entropy, 4.1);
}

TEST(OligoMismatchTest, InitiationFileWithAWordStopsReading) {
  const std::string path = WriteTempFile("init_word.thm",
                                         ">SM\t0\t-1.4\t0.43\n>GC\tword\t-2.8\t0.98\n"
                                         ">AT\t2.3\t4.1\t1.03\n");
  TCoutCapture console;
  auto model = TOligoMismatch::Create(WriteTempFile("empty.thm", ""), path);
  EXPECT_EQ(console.Text(), "");  // the program says it
  EXPECT_EQ(model->ReadFaults(), std::vector<std::string>{"Cannot open file " + path});
  EXPECT_DOUBLE_EQ(model->SymmetryEner().Gibbs, 0.43);
  EXPECT_EQ(model->InitEnergies().GCend.Entropy, 0.0);
  EXPECT_EQ(model->InitEnergies().ATend.Enthalpy, 0.0);
}

TEST(OligoMismatchTest, MissingFilesAreReportedAndTheModelIsBuilt) {
  {
    TCoutCapture console;
    auto model = TOligoMismatch::Create(MissingFile(), ShippedInitFile());
    EXPECT_EQ(console.Text(), "");  // the program says it
    EXPECT_EQ(model->ReadFaults(), std::vector<std::string>{"Cannot open file " + MissingFile()});
    EXPECT_DOUBLE_EQ(model->InitEnergies().ATend.Enthalpy, 2.3);  // still read
    EXPECT_EQ(Evaluate(*model, "ACGT", "ACGT"), 0.0);
    EXPECT_TRUE(model->CheckEnds());
  }
  {
    TCoutCapture console;
    auto model = TOligoMismatch::Create(ShippedNNFile(), MissingFile());
    EXPECT_EQ(console.Text(), "");  // the program says it
    EXPECT_EQ(model->ReadFaults(), std::vector<std::string>{"Cannot open file " + MissingFile()});
    EXPECT_EQ(model->EnergyFileSrc(), ShippedNNFile());
  }
}

TEST(OligoMismatchTest, CreateReadsWithTheMismatchReaderOnly) {
  // Valid for both readers: the doublet table stays empty.
  auto model =
      Model("both.thm", "data NNvalues\n> AA -7.9 -22.2 -1.00\n" + StackLine("AATT", "-7.9\t-22.2\t-1.00"));
  EXPECT_EQ(model->TableEnergy()[0].NN, "");
  EXPECT_EQ(model->TableNN()[model->SequenceToNumeric("AATT")].NNNN, "AATT");
}

// Perfect stacks and the keys with exactly one mismatched pair.
std::vector<std::string> KeysWithMismatches(int count) {
  auto pairs = [](char x, char y) {
    return (x == 'A' && y == 'T') || (x == 'T' && y == 'A') || (x == 'G' && y == 'C') ||
           (x == 'C' && y == 'G');
  };
  std::vector<std::string> keys;
  for (char a : kBases)
    for (char b : kBases)
      for (char c : kBases)
        for (char d : kBases) {
          if ((pairs(a, c) ? 0 : 1) + (pairs(b, d) ? 0 : 1) == count) keys.push_back({a, b, c, d});
        }
  return keys;
}

TEST(OligoMismatchTest, ShippedEnergyFiles) {
  TCoutCapture console;
  auto model = TOligoMismatch::Create(ShippedNNFile(), ShippedInitFile());
  EXPECT_EQ(console.Text().find("Cannot open file "), std::string::npos);
  const std::vector<std::string> perfect = KeysWithMismatches(0);
  const std::vector<std::string> single = KeysWithMismatches(1);
  ASSERT_EQ(perfect.size(), 16u);
  ASSERT_EQ(single.size(), 96u);
  for (const auto* keys : {&perfect, &single}) {
    for (const std::string& key : *keys) {
      SCOPED_TRACE(key);
      EXPECT_EQ(model->TableNN()[model->SequenceToNumeric(key)].NNNN, key);
    }
  }
  // A few published values in both readings: CA/GT, and G.T next to C.G (CG/GT).
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("CAGT", TThermodynamic::GIBBS), -1.45);
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("TGAC", TThermodynamic::GIBBS), -1.45);
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("CGGT", TThermodynamic::ENTHALPY), -4.1);
  EXPECT_DOUBLE_EQ(model->GetThermodynamicProperty("TGGC", TThermodynamic::ENTROPY), -11.7);
  EXPECT_DOUBLE_EQ(model->InitEnergies().GCend.Gibbs, 0.98);
  EXPECT_DOUBLE_EQ(model->InitEnergies().ATend.Enthalpy, 2.3);
  EXPECT_DOUBLE_EQ(model->SymmetryEner().Entropy, -1.4);

  // CGTTGA: CG/GC -2.17, GT/CA -1.44, TT/AA -1.00, TG/AC -1.45, GA/CT -1.30.
  model->SetOligonucleotide("CGTTGA");
  EXPECT_NEAR(model->GetGibbs(), -7.36, 1e-9);
  EXPECT_NEAR(model->GetEnthalpy(), -43.6, 1e-9);
  EXPECT_NEAR(model->GetEntropy(), -116.7, 1e-9);
  // Initiation at one G.C and one A.T end, salt over the 5 steps, the probe in excess:
  // (-43.6 + 2.4) x 1000 / (-116.7 + 1.3 + 0.368 x 5 x ln 0.115 + 1.987 x ln 0.001) - 273.15.
  EXPECT_NEAR(model->GetTm(), 36.38, 0.005);
}

TEST(OligoMismatchTest, LongProbesAreEvaluatedWhole) {
  auto model = TOligoMismatch::Create(ShippedNNFile(), ShippedInitFile());
  std::string probe60;
  for (int i = 0; i < 15; ++i) probe60 += "ACGT";
  // AC x15 and GT x15 at -1.44, CG x15 at -2.17, TA x14 at -0.58.
  model->SetOligonucleotide(probe60);
  EXPECT_NEAR(model->GetGibbs(), -83.87, 1e-9);
  EXPECT_EQ(model->Len(), 60);
  EXPECT_EQ(model->SecondaryStrc()[58].M, 59);

  std::string probe300;
  for (int i = 0; i < 75; ++i) probe300 += "ACGT";
  model->SetOligonucleotide(probe300);
  EXPECT_NEAR(model->GetGibbs(), -421.67, 1e-9);
  EXPECT_EQ(model->Len(), 300);
  EXPECT_EQ(model->SecondaryStrc().size(), 299u);
  EXPECT_EQ(model->SecondaryStrc()[298].ParM, "GT");

  // A shorter duplex afterwards leaves no step of the long one behind.
  model->SetOligonucleotide("ACGTAC");
  model->GetGibbs();
  EXPECT_EQ(model->SecondaryStrc()[5].M, 0);
  EXPECT_EQ(model->SecondaryStrc()[298].ParM, "");
}

TEST(OligoMismatchTest, LongProbeWithMismatchesNearBothEnds) {
  auto model = Model("uniform.thm", UniformTable());
  std::string probe;
  for (int i = 0; i < 64; ++i) probe += "ACGT";  // 256 letters: no length wraps to 0
  const std::string partner = Partner(probe, {2, 255});
  EXPECT_NEAR(Evaluate(*model, probe, partner), -253.0, 1e-9);
  const std::string classes = Classes(*model);
  EXPECT_EQ(classes.size(), 255u);
  EXPECT_EQ(classes.substr(0, 3), "neP");
  EXPECT_EQ(classes.substr(252), "PEN");
}

}  // namespace
}  // namespace dnasuite
