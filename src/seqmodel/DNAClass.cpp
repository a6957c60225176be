#include "seqmodel/DNAClass.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <ostream>
#include <string_view>
#include <utility>
#include <vector>

#include "bases/Bases.h"
#include "seqmodel/SequenceReader.h"
#include "seqmodel/Target.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

// The ambiguity alphabet's complements; the gap '_' stands for itself and any other
// character gets X.
constexpr std::array<char, 256> MakeComplementTable() {
  std::array<char, 256> table{};
  for (std::size_t c = 0; c < table.size(); ++c) {
    const char complement = bases::kAmbiguityComplement[c];
    table[c] = complement != '\0' ? complement : 'X';
  }
  table[static_cast<unsigned char>('_')] = '_';
  return table;
}

constexpr std::array<char, 256> kComplement = MakeComplementTable();

std::array<TBases, 256> MakeAmbiguityTable() {
  std::array<TBases, 256> table{};
  const std::pair<char, std::string_view> kSets[] = {{'A', "A"},   {'C', "C"},    {'G', "G"},   {'T', "T"},
                                                     {'R', "AG"},  {'Y', "CT"},   {'M', "AC"},  {'K', "GT"},
                                                     {'W', "AT"},  {'H', "ACT"},  {'B', "CGT"}, {'V', "ACG"},
                                                     {'D', "AGT"}, {'N', "ACGT"}, {'S', "CG"},  {'_', "_"}};
  for (const auto& [letter, bases] : kSets) {
    for (char b : bases) table[static_cast<unsigned char>(letter)].set(static_cast<unsigned char>(b));
  }
  return table;
}

const std::array<TBases, 256>& AmbiguityTable() {
  static const std::array<TBases, 256> table = MakeAmbiguityTable();
  return table;
}

}  // namespace

void TDNAClass::ResetCounters() {
  FAContent = FTContent = FGContent = FCContent = 0;
  FGCContent = FATContent = FOtherBases = 0;
}

void TDNAClass::SetSequence(std::string seq) {
  FSequence = std::move(seq);
  FLength = static_cast<std::int64_t>(FSequence.size());
  FStrand = TStrand::Direct;
  FIndexDNA = 1;
  ResetCounters();
}

void TDNAClass::GetComposition() {
  if (FATContent != 0 || FGCContent != 0 || FOtherBases != 0) return;
  // A histogram of all 256 codes keeps the loop free of data-dependent branches.
  std::array<std::int64_t, 256> counts{};
  for (std::int64_t i = 1; i <= FLength; ++i) ++counts[static_cast<unsigned char>(GiveBase(i))];
  FAContent = counts['A'];
  FCContent = counts['C'];
  FGContent = counts['G'];
  FTContent = counts['T'];
  FATContent = FAContent + FTContent;
  FGCContent = FGContent + FCContent;
  FOtherBases = FLength - FATContent - FGCContent;
}

std::int64_t TDNAClass::GetDNALength() { return FLength; }

// The counters double as the "counted" flag: G+C and A+T both zero means not counted yet
// (GetComposition itself also looks at the other-bases counter, so an all-N sequence is
// still counted only once).
void TDNAClass::CountIfNeeded() {
  if (FGCContent == 0 && FATContent == 0) GetComposition();
}

std::int64_t TDNAClass::GetGCContent() {
  CountIfNeeded();
  return FGCContent;
}

std::int64_t TDNAClass::GetATContent() {
  CountIfNeeded();
  return FATContent;
}

std::int64_t TDNAClass::GetOtherBases() {
  CountIfNeeded();
  return FOtherBases;
}

std::int64_t TDNAClass::GetAContent() {
  CountIfNeeded();
  return FAContent;
}

std::int64_t TDNAClass::GetTContent() {
  CountIfNeeded();
  return FTContent;
}

std::int64_t TDNAClass::GetGContent() {
  CountIfNeeded();
  return FGContent;
}

std::int64_t TDNAClass::GetCContent() {
  CountIfNeeded();
  return FCContent;
}

TRecordStatus TDNAClass::LoadRecord(TSequenceReader& reader, const std::string& fileName) {
  FFileName = fileName;
  FFileFormat = TFileFormat::ffFasta;
  ResetCounters();
  ReserveForFile(reader, FSequence);
  TTextSink bases(FSequence);
  const TRecordStatus status = reader.Next(FName, bases);
  if (status == TRecordStatus::Read) FStrand = TStrand::Direct;
  FLength = static_cast<std::int64_t>(FSequence.size());
  FIndexDNA = 1;
  return status;
}

bool TDNAClass::LoadFromFile(const std::string& fileName, std::ostream& messages) {
  // File name and format are set before the open, so they hold even when it fails.
  FFileName = fileName;
  FFileFormat = TFileFormat::ffFasta;
  ResetCounters();
  TSequenceReader reader(kMaxTargetLength, false);
  TRecordStatus status = TRecordStatus::ReadError;
  if (reader.Open(fileName)) status = LoadRecord(reader, fileName);
  if (status == TRecordStatus::TooLong || status == TRecordStatus::OutOfMemory)
    messages << "Cannot open file " << fileName << ": " << RefusalReason(status, kMaxTargetLength) << '\n';
  else if (status == TRecordStatus::Fastq)
    messages << "Cannot open file " << fileName << ": " << reader.Error() << '\n';
  else if (status != TRecordStatus::Read)
    messages << "Cannot open file " << fileName << '\n';
  FLength = static_cast<std::int64_t>(FSequence.size());
  FIndexDNA = 1;
  return status == TRecordStatus::Read;
}

char TDNAClass::GiveBase(std::int64_t position) {
  if (position < 1 || position > FLength) return '\0';
  return FSequence[static_cast<std::size_t>(position - 1)];
}

TBases TDNAClass::GetBases(char base) { return AmbiguityTable()[static_cast<unsigned char>(base)]; }

void TDNAClass::ChangeBase(char base, std::int64_t position) {
  if (position < 1 || position > GetDNALength()) return;
  FSequence[static_cast<std::size_t>(position - 1)] = base;
}

char IupacComplement(char base) { return kComplement[static_cast<unsigned char>(base)]; }

char TDNAClass::GetBaseComplementary(char base) { return IupacComplement(base); }

std::string TDNAClass::GetSection(std::int64_t position, std::int64_t lenSection) {
  FIndexDNA = position;
  if (position < 1 || lenSection < 0) return {};
  const std::int64_t total = FLength;
  const auto from = static_cast<std::size_t>(position - 1);
  // Characters from position to the end (negative beyond it); no sum below can overflow.
  const std::int64_t fitting = total - position + 1;
  if (lenSection <= fitting) return FSequence.substr(from, static_cast<std::size_t>(lenSection));
  if (FShapeMol == TShapeMol::Linear) return {};
  // Across the origin of a circular molecule: the tail from position on, then the head of
  // position + lenSection - total - 1 characters. Both pieces are clipped to the sequence, so
  // an over-long request gives at most the whole molecule plus the whole molecule again.
  const std::int64_t beyond = fitting >= 0 ? 0 : position - total - 1;  // start past the end
  const std::int64_t tailTaken = std::max<std::int64_t>(fitting, 0);
  const std::int64_t headLength =
      lenSection - tailTaken >= total - beyond ? total : lenSection - tailTaken + beyond;
  std::string section = from < FSequence.size() ? FSequence.substr(from) : std::string();
  section.append(FSequence, 0, static_cast<std::size_t>(headLength));
  return section;
}

std::string TDNAClass::GetComplementarySection(std::int64_t position, std::int64_t lenSection) {
  std::string section = GetSection(position, lenSection);
  std::reverse(section.begin(), section.end());
  for (char& c : section) c = GetBaseComplementary(c);
  return section;
}

std::string TDNAClass::GetInvComplementarySection(std::int64_t position, std::int64_t lenSection) {
  return GetComplementarySection(position, lenSection);
}

void TDNAClass::GenerateComplementary() {
  std::size_t i = 0;
  std::size_t j = FSequence.size();
  while (i < j) {
    --j;
    // Both read before either is written; at i == j the middle base is complemented once.
    const char left = GetBaseComplementary(FSequence[i]);
    const char right = GetBaseComplementary(FSequence[j]);
    FSequence[j] = left;
    FSequence[i] = right;
    ++i;
  }
  FStrand = FStrand == TStrand::Direct ? TStrand::Complementary : TStrand::Direct;
}

void TDNAClass::Clear() {
  FSequence.clear();
  FLength = 0;
  ResetCounters();
  FFileName = "none";
  FFileFormat = TFileFormat::ffUnknown;
}

void TDNAClass::AddBase(char base) {
  FSequence.push_back(base);
  ++FLength;
}

std::int64_t TDNAClass::GetComplementaryIndex(std::int64_t position) {
  const std::int64_t length = GetDNALength();
  if (position < 1 || position > length) return 0;
  return length - position + 1;
}

}  // namespace dnasuite
