/*
 * Compares an oligo, read from the object FAddress points at, with the target sequence, base by
 * base under ambiguity codes, on the direct strand, the complementary strand or both.
 * GetSimilarity rates each base 2 for a shared base, 1 for a permitted G-T pair and 0 otherwise.
 * From these it builds a symbol pattern, the number of similar bases and the longest run on each
 * strand. SearchSimilarity tries each start in a stretch and returns the first site that meets the
 * chosen criterion.
 */
#include "seqmodel/OligoMatching.h"

#include <algorithm>
#include <string_view>

namespace dnasuite {

namespace {

constexpr unsigned char kGap = '_';

// Counts the similar bases and their longest run along one strand of a comparison.
struct TRunCounter {
  std::int32_t Count = 0;
  std::int32_t Run = 0;
  std::int32_t Longest = 0;

  // A dissimilar base only resets Run. So similar, similar, not, similar gives Count 3 and Longest
  // 2.
  void Add(bool similar) {
    if (similar) {
      ++Count;
      Longest = std::max(Longest, ++Run);
    } else {
      Run = 0;
    }
  }
};

}  // namespace

// The four bases and the ambiguity letters; the gap '_' is not among them.
TBases TDNAoligoClass::MatcherBases() {
  TBases bases;
  for (char c : std::string_view("ACGTBHKMNRSVWY")) bases.set(static_cast<unsigned char>(c));
  return bases;
}

const std::string& TDNAoligoClass::OligoInUseSequence() const {
  static const std::string kNone;
  return FOligoInUse != nullptr ? FOligoInUse->Sequence() : kNone;
}

std::string TDNAoligoClass::GetOligo(std::int64_t position) {
  FIndexDNA = position;
  if (position < 1 || FLenOligo < 0) return {};
  // The oligo must end on the sequence. With a length of 100 and FLenOligo 20, the last start is
  // 81.
  if (position > GetDNALength() + 1 - FLenOligo) return {};
  std::string oligo;
  oligo.reserve(static_cast<std::size_t>(FLenOligo));
  for (std::int32_t k = 0; k < FLenOligo; ++k) {
    const char base = GiveBase(position + k);
    // Any base outside FBases makes the whole result empty, never a shorter oligo.
    if (!FBases.test(static_cast<unsigned char>(base))) return {};
    oligo.push_back(base);
  }
  return oligo;
}

char TDNAoligoClass::GetSymbol(std::int32_t similValue) {
  switch (similValue) {
    case 0:
      return ' ';
    case 1:
      return '.';
    case 2:
      return ':';
    default:
      return '\0';
  }
}

std::int32_t TDNAoligoClass::CheckBaseSimilarity(char baseOligo, char baseDNA) {
  const TBases target = GetBases(baseDNA);
  TBases shared = GetBases(baseOligo) & target;
  // The gap is removed from the overlap, so '_' against '_' scores 0.
  shared.reset(kGap);
  if (shared.any()) return 2;
  // A G over a target that may be A, or a T over one that may be C, scores 1 only when
  // FPermittedGT is set.
  if (FPermittedGT && ((baseOligo == 'G' && target.test('A')) || (baseOligo == 'T' && target.test('C')))) {
    return 1;
  }
  return 0;
}

std::int32_t TDNAoligoClass::CheckBasePair(char baseOligo, char baseDNA) {
  // Compares the oligo base with the complement of the target base. A against T complements to A
  // against A, which scores 2.
  return CheckBaseSimilarity(baseOligo, GetBaseComplementary(baseDNA));
}

TRecSimilarity TDNAoligoClass::GetSimilarity(std::int64_t positionDNA) {
  TRecSimilarity rec;
  FOligoInUse = FAddress;
  const std::string& oligo = OligoInUseSequence();
  const auto length = static_cast<std::int64_t>(oligo.size());
  // An empty oligo, or a start from which it would run past the end, leaves the record as
  // constructed apart from Position.
  const bool fits = positionDNA >= 1 && positionDNA <= GetDNALength() - length + 1;
  if (length > 0 && fits) {
    const bool direct = FCheckOn != TCheckOn::Comp;
    const bool complement = FCheckOn != TCheckOn::Dire;
    TRunCounter dir;
    TRunCounter com;
    for (std::int64_t k = 1; k <= length; ++k) {
      const char p = oligo[static_cast<std::size_t>(k - 1)];
      if (direct) {
        const char t = GiveBase(positionDNA + k - 1);
        const std::int32_t s = CheckBaseSimilarity(p, t);
        // With FMismatchAsSymbol, a mismatch shows the target base instead of a blank.
        rec.PatternDir.push_back(FMismatchAsSymbol && s == 0 ? t : GetSymbol(s));
        dir.Add(s > 0);
      }
      if (complement) {
        // The complementary strand pairs with the site read backwards.
        const char t = GiveBase(positionDNA + length - k);
        const std::int32_t s = CheckBasePair(p, t);
        rec.PatternCom.push_back(FMismatchAsSymbol && s == 0 ? t : GetSymbol(s));
        com.Add(s > 0);
      }
    }
    rec.Direct = dir.Count;
    rec.BlockDir = dir.Longest;
    rec.Complement = com.Count;
    rec.BlockCom = com.Longest;
  }
  rec.Position = positionDNA;
  return rec;
}

bool TDNAoligoClass::EvaluateNoSimBases(const TRecSimilarity& rec) const {
  return (FMinBasesSim <= rec.Direct && FCheckOn != TCheckOn::Comp) ||
         (FMinBasesSim <= rec.Complement && FCheckOn != TCheckOn::Dire);
}

bool TDNAoligoClass::EvaluateBlockSize(const TRecSimilarity& rec) const {
  return (FMinBlockSize <= rec.BlockDir && FCheckOn != TCheckOn::Comp) ||
         (FMinBlockSize <= rec.BlockCom && FCheckOn != TCheckOn::Dire);
}

TRecSimilarity TDNAoligoClass::SearchSimilarity(std::int64_t beginDNA, std::int64_t endDNA) {
  FOligoInUse = FAddress;
  const auto length = static_cast<std::int64_t>(OligoInUseSequence().size());
  // Starts are tried in ascending order. With endDNA 50 and a 10-base oligo, the last start tried
  // is 41.
  for (std::int64_t i = beginDNA; i <= endDNA - length + 1; ++i) {
    TRecSimilarity rec = GetSimilarity(i);
    bool accepted = false;
    switch (FSimilCriteria) {
      case TSimilCriteria::NoSimBases:
        accepted = EvaluateNoSimBases(rec);
        break;
      case TSimilCriteria::BlockSize:
        accepted = EvaluateBlockSize(rec);
        break;
      case TSimilCriteria::BothCrit:
        accepted = EvaluateNoSimBases(rec) || EvaluateBlockSize(rec);
        break;
    }
    if (accepted) return rec;
  }
  // When no site is accepted, a default record is returned.
  return {};
}

TDNAoligoMismatch::TDNAoligoMismatch(const std::string& fileSrc, const std::string& fileMis)
    : FOligo(TOligoMismatch::Create(fileSrc, fileMis)) {
  SetAddress(FOligo.get());
}

TDNAoligoMismatch::TDNAoligoMismatch(const TOligoMismatch& model) : FOligo(std::make_unique<TOligoMismatch>(model)) {
  SetAddress(FOligo.get());
}

}  // namespace dnasuite
