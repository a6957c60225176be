// Nearest-neighbour model with mismatch parameters: energy tables and duplex evaluation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "thermo/OligoDoublet.h"

namespace dnasuite {

enum class TMismatch : std::uint8_t { NONE = 0, SINGLE = 1, DOUBLE = 2 };

// One stack of the mismatch table. Key NNNN: two letters of one strand 5'->3', then the
// facing letters of the other strand 3'->5' (ACTG: A.T followed by C.G).
struct TNNvalues {
  std::string NNNN;  // empty when no line of the file named this stack
  double Enthalpy = 0.0;
  double Entropy = 0.0;
  double Gibbs = 0.0;
  TMismatch Mismatch = TMismatch::NONE;  // left NONE by the reader
};

// Indexed by the base-4 code of the key (AAAA 0, ACTG 30, GTCA 180, TTTT 255).
using TTableNN = std::array<TNNvalues, 256>;

// Selects one of the three quantities of a stack.
enum class TThermodynamic : std::uint8_t { ENTROPY = 0, ENTHALPY = 1, GIBBS = 2 };

// Class of one nearest-neighbour step of a duplex; 5' and 3' refer to the probe.
enum class TSubstructure : std::uint8_t {
  UNDEFINED = 0,  // the one step of a two-letter duplex
  ENDMIS5 = 1,    // first step, first pair mismatched, second paired
  ENDMIS3 = 2,    // last step, first pair paired, last mismatched
  DOUBINT = 3,    // inner step, both pairs mismatched
  DOUBEX3 = 4,    // last step, both pairs mismatched
  DOUBEX5 = 5,    // first step, both pairs mismatched
  PERFECT = 6,    // both pairs Watson-Crick, anywhere
  PENSING3 = 7,   // last step, first pair mismatched, last paired
  PENSING5 = 8,   // first step, first pair paired, second mismatched
  SINGMIS5 = 9,   // inner step, first pair mismatched, second paired
  SINGMIS3 = 10   // inner step, first pair paired, second mismatched
};

// One step of the last duplex evaluated, with the values counted in the totals.
struct TStructureNN {
  int M = 0;         // the step joins probe positions M and M + 1 (1-based)
  std::string ParM;  // probe letters M and M + 1
  std::string ParN;  // the partner letters facing them, in the same order
  TSubstructure Strc = TSubstructure::UNDEFINED;
  double H = 0.0;  // kcal/mol
  double S = 0.0;  // cal/(K*mol)
  double G = 0.0;  // kcal/mol
};

// Steps of the last duplex: step M at index M - 1. Never fewer than 50 entries; grows
// with the duplex. Entries after the last step are cleared.
using TSecondaryStrcData = std::vector<TStructureNN>;

// The model a hybridization run uses: a probe (FSequence, 5'->3') against a partner
// strand (5'->3'; probe position i faces partner position L + 1 - i), evaluated step
// by step with the mismatch table; the totals count the table values of the steps
// that remain after the frayed-end rules. No initiation, salt or symmetry term enters
// the free energy. Construct with Create.
class TOligoMismatch : public TOligoDoublet {
 public:
  // Sets the fields only (Na 0.115, Conc 0.001, both paths, CheckEnds true); reads nothing.
  TOligoMismatch(std::string nnData, std::string iniData);
  // A model with the mismatch energy file nnData and the initiation energy file iniData
  // read, in that order. A file that cannot be read leaves "Cannot open file <path>" in
  // ReadFaults() and the model keeps what was read; creation never fails.
  static std::unique_ptr<TOligoMismatch> Create(const std::string& nnData, const std::string& iniData);

  const TTableNN& TableNN() const { return FTableNN; }
  const std::string& InitFileSrc() const { return FInitFileSrc; }
  TSubstructure Substructure() const { return FSubstructure; }
  int FlagSub() const { return FFlagSub; }
  const TSecondaryStrcData& SecondaryStrc() const { return FSecondaryStrc; }
  bool CheckEnds() const { return FCheckEnds; }
  void SetCheckEnds(bool checkEnds) { FCheckEnds = checkEnds; }

  // Reads the tab-separated mismatch file (ReadMismatchText) into the table, each line
  // filling its key and the reversed key. Numbers use "." whatever the locale; a field
  // that is not a number counts 0. Lines with fewer than five fields or a key that is not
  // four of A, C, G, T are skipped.
  void ReadEnergies() override;
  // Reads the GC, AT and SM rows of the initiation file (ReadInitText) into
  // InitEnergies() and SymmetryEner(). A number that does not convert ends the reading
  // with the fault; rows read before it stay. Rows with fewer than four fields are skipped.
  virtual void ReadInitEnergies();

  // The quantity of the key's table entry; 0.0 for a key that is not four characters
  // long or that no line named.
  double GetThermodynamicProperty(std::string_view nnnn, TThermodynamic thermodynamic) const;

  // Makes seq (5'->3') the partner strand; the longer of the two strands is cut to the
  // length of the shorter one.
  void SetComplement(std::string_view seq);
  // True only for the Watson-Crick pairs A.T, T.A, G.C, C.G.
  bool CheckBasePair(char baseM, char baseN) const;
  // 1000 for the last step M = L - 1, 100 for the first (M = 1), 10 if match1, 1 if match2.
  int GetFlag(int m, bool match1, bool match2) const;
  TSubstructure GetSubstructure(int flag) const;
  // The value counted for a step of that class with that key.
  double SubstructureProperty(TSubstructure substructure, std::string_view nnnn,
                              TThermodynamic thermodynamic) const;
  // Takes step m (1-based) out of the totals and zeroes its values.
  void DeleteNNPropertyAt(int m);
  // Frayed-end walks from the probe's 5' and 3' ends.
  void CheckUntied5();
  void CheckUntied3();
  // Evaluates the duplex (against the perfect reverse complement when no partner strand
  // is set): fills SecondaryStrc() and the totals. Allocates nothing once the strings
  // and the step array have grown to the duplex.
  void CheckPairingProperties();
  // The free energy CheckPairingProperties with frayed ends checked gives for probe against
  // partner (both 5'->3', probe position i facing partner position L + 1 - i), to the last
  // bit, without touching the model: the steps are not stored, nothing is allocated for
  // duplexes of up to kInlineSteps steps. The strands are of the same length.
  double DuplexGibbs(std::string_view probe, std::string_view partner) const;
  // Whether a step of that class counts the table values of the entry at index.
  bool IsCounted(TSubstructure substructure, int index) const;
  static constexpr std::size_t kInlineSteps = 127;

  // Totals of the last evaluation; a total of exactly 0.0 evaluates first.
  double GetEntropy() override;
  double GetEnthalpy() override;
  double GetGibbs() override;

 private:
  void StoreEntry(const std::string& key, const TEnergies& values);
  TStructureNN& Step(int m) { return FSecondaryStrc[static_cast<std::size_t>(m - 1)]; }

  TTableNN FTableNN;
  std::string FInitFileSrc;
  TSubstructure FSubstructure = TSubstructure::UNDEFINED;
  std::int32_t FFlagSub = 0;
  TSecondaryStrcData FSecondaryStrc;
  bool FCheckEnds = true;
  int FStepCount = 0;  // steps of the last evaluation; entries from here on are clear
};

}  // namespace dnasuite
