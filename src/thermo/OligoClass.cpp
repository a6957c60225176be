/*
 * TOligoClass holds one sequence and values derived from it on demand: A/T and G/C counts and
 * fractions, the reverse complement, symmetry, and counts of the ten dinucleotide classes.
 * SetOligonucleotide stores the sequence and resets every cached value. The getters recompute when
 * their cache is zero or its flag is unset. Every loop stops at Reach, the smaller of the stored
 * letters and FLength.
 */
#include "thermo/OligoClass.h"

#include <algorithm>
#include <cstddef>

#include "bases/Bases.h"

namespace dnasuite {

namespace {

// Letters of the sequence that the loops may read: Len() can exceed the stored
// sequence after a refused SetOligoNumber (OligoNumbers.h).
std::size_t Reach(const std::string& sequence, int length) {
  // A negative FLength reads as 0 letters.
  return std::min(sequence.size(), static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace

void TOligoClass::OligoComposition() {
  FAT = 0;
  FGC = 0;
  FOtherBases = 0;
  const std::size_t reach = Reach(FSequence, FLength);
  for (std::size_t i = 0; i < reach; ++i) {
    const char letter = FSequence[i];
    const std::uint8_t code = bases::Code(letter);
    // A letter that is not a base adds to FOtherBases only if it is an ambiguity letter; any other
    // letter is counted nowhere.
    if (code == bases::kNoBase) {
      if (bases::IsAmbiguityLetter(letter)) ++FOtherBases;
    } else if (code == 0 || code == 3) {
      ++FAT;
    } else {
      ++FGC;
    }
  }
  // The fractions divide by FLength, so other letters lower them; for example, "ACGN" gives FXGC
  // 0.5.
  if (FLength > 0) {
    FXGC = static_cast<double>(FGC) / FLength;
    FXAT = static_cast<double>(FAT) / FLength;
  } else {
    FXGC = 0.0;
    FXAT = 0.0;
  }
}

void TOligoClass::SetOligonucleotide(std::string_view oligo) {
  FSequence.assign(oligo.data(), oligo.size());
  FLength = static_cast<int>(FSequence.size());
  FAT = 0;
  FGC = 0;
  FOtherBases = 0;
  FXGC = 0.0;
  FXAT = 0.0;
  FH = 0.0;
  FS = 0.0;
  FG = 0.0;
  FComplement.clear();
  FRecNN = TRecNN{};
  FCalculated = false;
}

int TOligoClass::GetATcontent() {
  // A zero count triggers a recount, so a sequence with no A or T recounts on every call and still
  // returns 0.
  if (FAT == 0) OligoComposition();
  return FAT;
}

int TOligoClass::GetGCcontent() {
  if (FGC == 0) OligoComposition();
  return FGC;
}

int TOligoClass::GetOtherBases() {
  if (FOtherBases == 0) OligoComposition();
  return FOtherBases;
}

// The fraction is worked out from the count on each call, not read from FXAT.
double TOligoClass::GetXAT() { return FLength > 0 ? static_cast<double>(GetATcontent()) / FLength : 0.0; }

double TOligoClass::GetXGC() { return FLength > 0 ? static_cast<double>(GetGCcontent()) / FLength : 0.0; }

char TOligoClass::GetBaseComplement(char base) const { return bases::AmbiguityComplement(base); }

const std::string& TOligoClass::GetComplement() const {
  // A complement set on the object wins; otherwise the reverse complement is rebuilt into
  // FBuiltComplement on every call.
  if (!FComplement.empty()) return FComplement;
  const std::size_t reach = Reach(FSequence, FLength);
  bases::AmbiguityReverseComplement(std::string_view(FSequence).substr(0, reach), FBuiltComplement);
  return FBuiltComplement;
}

TypeSymmetry TOligoClass::GetSymmetry() const {
  // SELF_COM when the sequence equals its reverse complement; for example, "ACGT" complements to
  // "TGCA", which reversed is "ACGT".
  return FSequence == GetComplement() ? TypeSymmetry::SELF_COM : TypeSymmetry::NON_SELF;
}

std::string TOligoClass::InvertSequence(std::string_view seq) const {
  return std::string(seq.rbegin(), seq.rend());
}

std::string TOligoClass::GetInverted() const { return InvertSequence(FSequence); }

TRecNN TOligoClass::IncNN(std::string_view nn, TRecNN recNN) const {
  if (nn.size() != 2) return recNN;
  const std::uint8_t first = bases::Code(nn[0]);
  const std::uint8_t second = bases::Code(nn[1]);
  // A step with a letter that is not a base adds to no class.
  if (first == bases::kNoBase || second == bases::kNoBase) return recNN;
  // Rows: first letter A, C, G, T; columns: second letter. A dinucleotide and its
  // reverse complement (AC and GT) share a class.
  static constexpr int TRecNN::*kClass[4][4] = {
      {&TRecNN::NAATT, &TRecNN::NACGT, &TRecNN::NAGCT, &TRecNN::NATAT},
      {&TRecNN::NCATG, &TRecNN::NCCGG, &TRecNN::NCGCG, &TRecNN::NAGCT},
      {&TRecNN::NGATC, &TRecNN::NGCGC, &TRecNN::NCCGG, &TRecNN::NACGT},
      {&TRecNN::NTATA, &TRecNN::NGATC, &TRecNN::NCATG, &TRecNN::NAATT}};
  // For example, "AC" gives codes 0 and 1 and adds one to NACGT.
  ++(recNN.*kClass[first][second]);
  return recNN;
}

TRecNN TOligoClass::GetRecNN() {
  // Only SetOligonucleotide clears the flag, so the counts are built once per sequence.
  if (!FCalculated) {
    FCalculated = true;
    const std::size_t reach = Reach(FSequence, FLength);
    // L letters give L-1 overlapping dinucleotides.
    for (std::size_t i = 0; i + 1 < reach; ++i) {
      FRecNN = IncNN(std::string_view(FSequence).substr(i, 2), FRecNN);
    }
  }
  return FRecNN;
}

std::int32_t TOligoClass::SequenceToNumeric(std::string_view seq) const {
  return static_cast<std::int32_t>(bases::WordNumber(seq));
}

}  // namespace dnasuite
