#include "seqmodel/DNAClass.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

// Same size as the classic read buffer of the loader; large enough that the system calls
// do not show next to the scan.
constexpr std::size_t kReadBufferSize = 65536;
constexpr char kCtrlZ = 26;

// How the loader treats each byte after the title line.
enum class TCharKind : std::uint8_t { Plain, Blank, LineEnd, EndOfFile };

struct TLoadTables {
  std::array<TCharKind, 256> Kind{};
  std::array<char, 256> Upper{};
};

constexpr TLoadTables MakeLoadTables() {
  TLoadTables tables;
  for (int c = 0; c < 256; ++c) {
    tables.Kind[c] = TCharKind::Plain;
    tables.Upper[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  tables.Kind[' '] = TCharKind::Blank;
  tables.Kind['\t'] = TCharKind::Blank;
  tables.Kind['\r'] = TCharKind::LineEnd;
  tables.Kind['\n'] = TCharKind::LineEnd;
  tables.Kind[static_cast<unsigned char>(kCtrlZ)] = TCharKind::EndOfFile;
  return tables;
}

constexpr TLoadTables kLoad = MakeLoadTables();

constexpr std::array<char, 256> MakeComplementTable() {
  std::array<char, 256> table{};
  for (auto& c : table) c = 'X';
  constexpr std::pair<char, char> kPairs[] = {{'A', 'T'}, {'G', 'C'}, {'R', 'Y'},
                                              {'M', 'K'}, {'H', 'D'}, {'B', 'V'}};
  for (const auto& [a, b] : kPairs) {
    table[static_cast<unsigned char>(a)] = b;
    table[static_cast<unsigned char>(b)] = a;
  }
  for (char self : {'S', 'W', 'N', '_'}) table[static_cast<unsigned char>(self)] = self;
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

// Appends the loaded text to a sequence, block by block. Spaces and tabs are held back
// until a plain character follows, so white space at the very end of the file never
// enters the sequence and the look-ahead costs nothing per character.
class TSequenceAppender {
 public:
  explicit TSequenceAppender(std::string& sequence) : FSequence(sequence) {}

  // Scans one block; false once a Ctrl-Z has ended the text.
  bool Append(const char* data, std::size_t count) {
    const std::size_t start = FSequence.size();
    // Worst case every byte (and every held blank) lands in the sequence.
    FSequence.resize(start + FPending.size() + count);
    char* out = FSequence.data() + start;
    bool more = true;
    for (std::size_t i = 0; i < count; ++i) {
      const auto c = static_cast<unsigned char>(data[i]);
      switch (kLoad.Kind[c]) {
        case TCharKind::Plain:
          if (!FPending.empty()) {
            out = std::copy(FPending.begin(), FPending.end(), out);
            FPending.clear();
          }
          *out++ = kLoad.Upper[c];
          break;
        case TCharKind::Blank:
          FPending.push_back(static_cast<char>(c));
          break;
        case TCharKind::LineEnd:
          break;
        case TCharKind::EndOfFile:
          more = false;
          break;
      }
      if (!more) break;
    }
    FSequence.resize(static_cast<std::size_t>(out - FSequence.data()));
    return more;
  }

 private:
  std::string& FSequence;
  std::string FPending;  // spaces and tabs seen since the last plain character
};

}  // namespace

void TDNAClass::ResetCounters() {
  FAContent = FTContent = FGContent = FCContent = 0;
  FGCContent = FATContent = FOtherBases = 0;
}

void TDNAClass::SetSequence(std::string seq) {
  FSequence = std::move(seq);
  FLength = static_cast<std::int32_t>(FSequence.size());
  FStrand = TStrand::Direct;
  FIndexDNA = 1;
  ResetCounters();
}

void TDNAClass::GetComposition() {
  if (FATContent != 0 || FGCContent != 0 || FOtherBases != 0) return;
  // A histogram of all 256 codes keeps the loop free of data-dependent branches.
  std::array<std::int32_t, 256> counts{};
  for (std::int32_t i = 1; i <= FLength; ++i) ++counts[static_cast<unsigned char>(GiveBase(i))];
  FAContent = counts['A'];
  FCContent = counts['C'];
  FGContent = counts['G'];
  FTContent = counts['T'];
  FATContent = FAContent + FTContent;
  FGCContent = FGContent + FCContent;
  FOtherBases = FLength - FATContent - FGCContent;
}

std::int32_t TDNAClass::GetDNALength() { return FLength; }

// The counters double as the "counted" flag: G+C and A+T both zero means not counted yet
// (GetComposition itself also looks at the other-bases counter, so an all-N sequence is
// still counted only once).
void TDNAClass::CountIfNeeded() {
  if (FGCContent == 0 && FATContent == 0) GetComposition();
}

std::int32_t TDNAClass::GetGCContent() {
  CountIfNeeded();
  return FGCContent;
}

std::int32_t TDNAClass::GetATContent() {
  CountIfNeeded();
  return FATContent;
}

std::int32_t TDNAClass::GetOtherBases() {
  CountIfNeeded();
  return FOtherBases;
}

std::int32_t TDNAClass::GetAContent() {
  CountIfNeeded();
  return FAContent;
}

std::int32_t TDNAClass::GetTContent() {
  CountIfNeeded();
  return FTContent;
}

std::int32_t TDNAClass::GetGContent() {
  CountIfNeeded();
  return FGContent;
}

std::int32_t TDNAClass::GetCContent() {
  CountIfNeeded();
  return FCContent;
}

bool TDNAClass::LoadFromFile(const std::string& fileName) {
  // File name and format are set before the open, so they hold even when it fails.
  FFileName = fileName;
  FFileFormat = TFileFormat::ffFasta;
  ResetCounters();

  bool ok = false;
  {
    std::vector<char> buffer(kReadBufferSize);
    TInputFile file;
    if (file.Open(fileName)) {
      if (file.SizeHint() > 0) FSequence.reserve(FSequence.size() + file.SizeHint());
      TSequenceAppender appender(FSequence);
      std::string title;
      bool inTitle = true;
      bool more = true;
      ok = true;
      while (more) {
        const std::ptrdiff_t got = file.Read(buffer.data(), buffer.size());
        if (got < 0) {
          ok = false;
          break;
        }
        if (got == 0) break;
        const char* data = buffer.data();
        auto count = static_cast<std::size_t>(got);
        if (inTitle) {
          // The title runs to the first CR or LF; the line end needs no special care
          // since line ends are dropped from the sequence anyway.
          const std::string_view block(data, count);
          const std::size_t end = block.find_first_of(std::string_view("\r\n\x1a", 3));
          if (end == std::string_view::npos) {
            title.append(block);
            continue;
          }
          title.append(block.substr(0, end));
          inTitle = false;
          if (block[end] == kCtrlZ) break;
          data += end + 1;
          count -= end + 1;
        }
        more = appender.Append(data, count);
      }
      if (ok || !inTitle) FName = std::move(title);
      if (ok) FStrand = TStrand::Direct;
    }
  }
  if (!ok) std::cout << "Cannot open file " << fileName << '\n';
  FLength = static_cast<std::int32_t>(FSequence.size());
  FIndexDNA = 1;
  return ok;
}

char TDNAClass::GiveBase(std::int32_t position) {
  if (position < 1 || position > FLength) return '\0';
  return FSequence[static_cast<std::size_t>(position - 1)];
}

TBases TDNAClass::GetBases(char base) { return AmbiguityTable()[static_cast<unsigned char>(base)]; }

void TDNAClass::ChangeBase(char base, std::int32_t position) {
  if (position < 1 || position > GetDNALength()) return;
  FSequence[static_cast<std::size_t>(position - 1)] = base;
}

char TDNAClass::GetBaseComplementary(char base) { return kComplement[static_cast<unsigned char>(base)]; }

std::string TDNAClass::GetSection(std::int32_t position, std::int32_t lenSection) {
  FIndexDNA = position;
  if (position < 1 || lenSection < 0) return {};
  const std::int64_t pos = position;
  const std::int64_t len = lenSection;
  const std::int64_t total = FLength;
  const auto from = static_cast<std::size_t>(pos - 1);
  if (pos <= total - len + 1) return FSequence.substr(from, static_cast<std::size_t>(len));
  if (FShapeMol == TShapeMol::Linear) return {};
  // Across the origin of a circular molecule: the tail from position on, then the head.
  // Both pieces are clipped to the sequence, so an over-long request gives at most the
  // whole molecule plus the whole molecule again.
  const std::int64_t headLength = std::min(pos + len - total - 1, total);
  std::string section = from < FSequence.size() ? FSequence.substr(from) : std::string();
  section.append(FSequence, 0, static_cast<std::size_t>(headLength));
  return section;
}

std::string TDNAClass::GetComplementarySection(std::int32_t position, std::int32_t lenSection) {
  std::string section = GetSection(position, lenSection);
  std::reverse(section.begin(), section.end());
  for (char& c : section) c = GetBaseComplementary(c);
  return section;
}

std::string TDNAClass::GetInvSection(std::int32_t position, std::int32_t lenSection) {
  std::string section = GetSection(position, lenSection);
  std::reverse(section.begin(), section.end());
  return section;
}

std::string TDNAClass::GetInvComplementarySection(std::int32_t position, std::int32_t lenSection) {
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

std::int32_t TDNAClass::GetComplementaryIndex(std::int32_t position) {
  const std::int32_t length = GetDNALength();
  if (position < 1 || position > length) return 0;
  return length - position + 1;
}

std::int32_t TDNAClass::BruteSearchOf(const std::string& pattern, std::int32_t beginDNA,
                                      std::int32_t endDNA) {
  const std::int32_t length = GetDNALength();
  if (beginDNA > endDNA || beginDNA < 1 || endDNA > length) return -1;
  const auto m = static_cast<std::int64_t>(pattern.size());
  std::int64_t i = beginDNA;
  std::int64_t k = 1;
  while (i + k - 1 <= length && k <= m) {
    const TBases target = GetBases(FSequence[static_cast<std::size_t>(i + k - 2)]);
    const TBases wanted = GetBases(pattern[static_cast<std::size_t>(k - 1)]);
    if ((target & wanted).none()) {
      ++i;
      k = 1;
    } else {
      ++k;
    }
  }
  return k > m ? static_cast<std::int32_t>(i) : 0;
}

}  // namespace dnasuite
