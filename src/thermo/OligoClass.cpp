#include "thermo/OligoClass.h"

#include <algorithm>
#include <cstddef>

#include "EnergyText.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

// Letters of the sequence that the loops may read: Len() can exceed the stored
// sequence after a refused SetNumeric.
std::size_t Reach(const std::string& sequence, int length) {
  return std::min(sequence.size(), static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace

void TOligoClass::OligoComposition() {
  FAT = 0;
  FGC = 0;
  FOtherBases = 0;
  const std::size_t reach = Reach(FSequence, FLength);
  for (std::size_t i = 0; i < reach; ++i) {
    switch (FSequence[i]) {
      case 'A':
      case 'T':
        ++FAT;
        break;
      case 'G':
      case 'C':
        ++FGC;
        break;
      case 'B':
      case 'D':
      case 'H':
      case 'K':
      case 'M':
      case 'N':
      case 'R':
      case 'S':
      case 'V':
      case 'W':
      case 'Y':
        ++FOtherBases;
        break;
      default:
        break;
    }
  }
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

double TOligoClass::GetXAT() { return FLength > 0 ? static_cast<double>(GetATcontent()) / FLength : 0.0; }

double TOligoClass::GetXGC() { return FLength > 0 ? static_cast<double>(GetGCcontent()) / FLength : 0.0; }

char TOligoClass::GetBaseComplement(char base) const {
  switch (base) {
    case 'A':
      return 'T';
    case 'T':
      return 'A';
    case 'C':
      return 'G';
    case 'G':
      return 'C';
    case 'R':
      return 'Y';
    case 'Y':
      return 'R';
    case 'K':
      return 'M';
    case 'M':
      return 'K';
    case 'B':
      return 'V';
    case 'V':
      return 'B';
    case 'D':
      return 'H';
    case 'H':
      return 'D';
    case 'S':
      return 'S';
    case 'W':
      return 'W';
    case 'N':
      return 'N';
    case 'X':
      return 'X';
    default:
      return '\0';
  }
}

const std::string& TOligoClass::GetComplement() const {
  if (!FComplement.empty()) return FComplement;
  const std::size_t reach = Reach(FSequence, FLength);
  FBuiltComplement.clear();
  for (std::size_t i = reach; i > 0; --i) FBuiltComplement.push_back(GetBaseComplement(FSequence[i - 1]));
  return FBuiltComplement;
}

TypeSymmetry TOligoClass::GetSymmetry() const {
  return FSequence == GetComplement() ? TypeSymmetry::SELF_COM : TypeSymmetry::NON_SELF;
}

std::string TOligoClass::InvertSequence(std::string_view seq) const {
  return std::string(seq.rbegin(), seq.rend());
}

std::string TOligoClass::GetInverted() const { return InvertSequence(FSequence); }

TRecNN TOligoClass::IncNN(std::string_view nn, TRecNN recNN) const {
  if (nn.size() != 2) return recNN;
  const int first = BaseDigit(nn[0]);
  const int second = BaseDigit(nn[1]);
  if (first < 0 || second < 0) return recNN;
  // Rows: first letter A, C, G, T; columns: second letter. A dinucleotide and its
  // reverse complement (AC and GT) share a class.
  static constexpr int TRecNN::*kClass[4][4] = {
      {&TRecNN::NAATT, &TRecNN::NACGT, &TRecNN::NAGCT, &TRecNN::NATAT},
      {&TRecNN::NCATG, &TRecNN::NCCGG, &TRecNN::NCGCG, &TRecNN::NAGCT},
      {&TRecNN::NGATC, &TRecNN::NGCGC, &TRecNN::NCCGG, &TRecNN::NACGT},
      {&TRecNN::NTATA, &TRecNN::NGATC, &TRecNN::NCATG, &TRecNN::NAATT}};
  ++(recNN.*kClass[first][second]);
  return recNN;
}

TRecNN TOligoClass::GetRecNN() {
  if (!FCalculated) {
    FCalculated = true;
    const std::size_t reach = Reach(FSequence, FLength);
    for (std::size_t i = 0; i + 1 < reach; ++i) {
      FRecNN = IncNN(std::string_view(FSequence).substr(i, 2), FRecNN);
    }
  }
  return FRecNN;
}

int TOligoClass::SearchRepeats(int lengthRepeat) const {
  const std::size_t reach = Reach(FSequence, FLength);
  if (lengthRepeat <= 0 || static_cast<std::size_t>(lengthRepeat) > reach) return 0;
  const std::size_t pieceLength = static_cast<std::size_t>(lengthRepeat);
  const std::size_t starts = reach - pieceLength + 1;
  const std::string_view sequence(FSequence);
  // Each repeated piece is met once from each of its two starts, so a repeat gives 2.
  int total = 0;
  for (std::size_t i = 0; i < starts && total <= 1; ++i) {
    for (std::size_t j = 0; j < starts && total <= 1; ++j) {
      if (i != j && sequence.substr(i, pieceLength) == sequence.substr(j, pieceLength)) ++total;
    }
  }
  return total;
}

std::int32_t TOligoClass::GetMaxNum10() const {
  // 4^16 = 2^32 wraps to 0, and so does every higher power.
  if (FLength >= 16) return 0;
  return XExponenteY(4, static_cast<std::uint8_t>(std::max(FLength, 0)));
}

std::int32_t TOligoClass::SequenceToNumeric(std::string_view seq) const {
  std::uint32_t acc = 0;
  std::uint32_t factor = 1;
  std::uint32_t digit = 0;
  for (std::size_t k = seq.size(); k > 0; --k) {
    const int value = BaseDigit(seq[k - 1]);
    if (value >= 0) digit = static_cast<std::uint32_t>(value);
    acc += factor * digit;
    factor *= 4;
  }
  return static_cast<std::int32_t>(acc);
}

void TOligoClass::SetNumeric(std::int32_t repNum, int length) {
  FLength = std::max(length, 0);
  const std::int32_t max = GetMaxNum10();
  if (repNum > 1073741824 || length < 0 || length > 15) return;
  std::int32_t divisor = max;
  std::int32_t residue = repNum;
  char letter = 'X';
  std::string text;
  while (divisor > 1) {
    divisor /= 4;
    const std::int32_t num = residue / divisor;
    residue %= divisor;
    switch (num) {
      case 0:
        letter = 'A';
        break;
      case 1:
        letter = 'C';
        break;
      case 2:
        letter = 'G';
        break;
      case 3:
        letter = 'T';
        break;
      default:
        break;
    }
    text.push_back(letter);
  }
  SetOligonucleotide(text);
}

std::int32_t TOligoClass::GetNumeric() const { return SequenceToNumeric(FSequence); }

}  // namespace dnasuite
