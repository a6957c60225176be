// Oligonucleotide model: the abstract base of the duplex thermodynamic models.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dnasuite {

enum class TypeSymmetry : std::uint8_t {
  SELF_COM = 0,  // the oligonucleotide is its own reverse complement
  NON_SELF = 1
};

// Counts of the ten nearest-neighbour classes of one strand, read 5'->3'.
struct TRecNN {
  int NAATT = 0;  // AA, TT
  int NCCGG = 0;  // CC, GG
  int NATAT = 0;  // AT
  int NTATA = 0;  // TA
  int NCGCG = 0;  // CG
  int NGCGC = 0;  // GC
  int NACGT = 0;  // AC, GT
  int NCATG = 0;  // CA, TG
  int NAGCT = 0;  // AG, CT
  int NGATC = 0;  // GA, TC

  bool operator==(const TRecNN&) const = default;
};

// One oligonucleotide (a probe, 5'->3') with its composition, partner strand,
// nearest-neighbour counts and base-4 code, and the duplex totals a model fills in:
// enthalpy and free energy in kcal/mol, entropy in cal/(K*mol). Positions in the
// comments count from 1; the strings are 0-based inside. Letters are compared exactly
// (case-sensitive). Lengths are not limited.
class TOligoClass {
 public:
  virtual ~TOligoClass() = default;

  const std::string& Sequence() const { return FSequence; }
  double Na() const { return FNa; }      // sodium ion concentration, mol/L
  double Conc() const { return FConc; }  // oligonucleotide concentration, mol/L
  int Len() const { return FLength; }
  // The conditions of the melting temperature, mol/L; kept across sequences.
  void SetNa(double na) { FNa = na; }
  void SetConc(double conc) { FConc = conc; }

  // Counts A/T, G/C and ambiguity letters and sets the fractions.
  virtual void OligoComposition();
  // Loads a new oligonucleotide and clears everything derived from the previous one
  // (partner strand, composition, counts, totals). Reuses the string capacity.
  virtual void SetOligonucleotide(std::string_view oligo);
  // Counts computed on demand: a count of 0 recomputes the composition at every call.
  virtual int GetATcontent();
  virtual int GetGCcontent();
  virtual int GetOtherBases();
  // Fractions of the length; 0 for an empty sequence.
  virtual double GetXAT();
  virtual double GetXGC();
  // bases::AmbiguityComplement: the complement of an upper-case ambiguity letter, X for
  // X; '\0' for any other character.
  virtual char GetBaseComplement(char base) const;
  // The partner strand, 5'->3': the one a model has set, otherwise
  // bases::AmbiguityReverseComplement of the sequence. The reference lives until the
  // model next changes.
  virtual const std::string& GetComplement() const;
  virtual TypeSymmetry GetSymmetry() const;
  virtual std::string InvertSequence(std::string_view seq) const;
  virtual std::string GetInverted() const;
  // recNN with the class of the dinucleotide nn counted once more (unchanged when nn is
  // none of the sixteen dinucleotides of A, C, G, T).
  virtual TRecNN IncNN(std::string_view nn, TRecNN recNN) const;
  // Nearest-neighbour counts of the sequence, computed once per sequence.
  virtual TRecNN GetRecNN();
  // Base-4 code, A=0 C=1 G=2 T=3, last letter least significant; any other letter takes
  // the digit of its right neighbour (0 at the end). Wraps in signed 32-bit arithmetic.
  virtual std::int32_t SequenceToNumeric(std::string_view seq) const;

  // The model's energy file and results (kcal/mol, cal/(K*mol), degrees C).
  virtual void ReadEnergies() = 0;
  virtual void SaveEnergies() = 0;
  virtual double GetEntropy() = 0;
  virtual double GetEnthalpy() = 0;
  virtual double GetGibbs() = 0;
  virtual double GetTm() = 0;

 protected:
  TOligoClass() = default;
  TOligoClass(const TOligoClass&) = default;
  TOligoClass(TOligoClass&&) = default;
  TOligoClass& operator=(const TOligoClass&) = default;
  TOligoClass& operator=(TOligoClass&&) = default;

  // Fields shared with the models, which set the partner strand and the totals.
  bool FCalculated = false;  // FRecNN holds the counts of the current sequence
  std::string FSequence;     // 5'->3'
  double FNa = 0.115;
  double FConc = 0.001;
  int FLength = 0;
  int FGC = 0;
  int FAT = 0;
  int FOtherBases = 0;
  double FTm = 0.0;  // no operation sets it
  double FXGC = 0.0;
  double FXAT = 0.0;
  std::string FComplement;                          // partner strand set by a model, 5'->3'; empty otherwise
  TypeSymmetry FSymmetry = TypeSymmetry::SELF_COM;  // no operation sets it
  TRecNN FRecNN;
  double FS = 0.0;  // total entropy of the duplex
  double FH = 0.0;  // total enthalpy of the duplex
  double FG = 0.0;  // total free energy of the duplex

 private:
  // Sets Len() apart from the sequence (OligoNumbers.h).
  friend void SetOligoNumber(TOligoClass& oligo, std::int32_t number, int length);

  // The reverse complement GetComplement builds when no partner strand is set; kept
  // here so that its capacity is reused.
  mutable std::string FBuiltComplement;
};

}  // namespace dnasuite
