#include "search/SiteEvaluation.h"

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "bases/Bases.h"
#include "seqmodel/PackedTarget.h"
#include "seqmodel/DNAoligo.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

namespace {

// Cuts the target strand facing the probe out of dna: a view of the stored bases for a
// complementary site, a reused buffer for a direct one, so that a candidate costs no
// allocation once the buffer has grown to the probe's length.
class TSectionCutter {
 public:
  // The bases come from packed when given (the target is then held that way only), else
  // from dna's sequence.
  TSectionCutter(TDNAoligoMismatch& dna, const TPackedTarget* packed)
      : FDna(dna),
        FPacked(packed),
        FSequence(dna.Sequence()),
        FLength(packed != nullptr ? packed->Length() : dna.GetDNALength()) {
    // The sequence's own complement rule, asked once per letter instead of once per base.
    for (std::size_t c = 0; c < FComplement.size(); ++c)
      FComplement[c] = dna.GetBaseComplementary(static_cast<char>(static_cast<unsigned char>(c)));
  }

  // 1-based first target base under the site: position for a direct site,
  // n-position-len+2 for a complementary one.
  std::int64_t FirstBase(const TSite& site, std::int32_t len) const {
    return site.Strand == TStrand::TSCOMPLEMENTARY ? FLength - site.Position - len + 2 : site.Position;
  }

  // Asks the memory for a site's bases ahead of its turn: candidates lie anywhere on
  // the target, and a long target does not stay in the cache.
  void Prefetch(const TSite& site, std::int32_t len) const {
    const std::int64_t first = FirstBase(site, len);
    if (FPacked != nullptr) {
      FPacked->Prefetch(first - 1);
    } else if (first >= 1 && first <= FLength) {
      __builtin_prefetch(FSequence.data() + (first - 1));
    }
  }

  // Direct site: the reverse complement of target bases position..position+len-1.
  // Complementary site: the target bases under it as stored.
  std::string_view Cut(const TSite& site, std::int32_t len) {
    const std::int64_t first = FirstBase(site, len);
    if (first < 1 || first + len - 1 > FLength) {
      // Not wholly on the target, which the hit search never yields: the sequence's own
      // rule for such sections (empty, or across the origin of a circular molecule). That
      // rule notes the position it was asked for, so evaluations running side by side on
      // one target take turns here.
      static std::mutex sectionRule;
      const std::scoped_lock lock(sectionRule);
      FBuffer = site.Strand == TStrand::TSCOMPLEMENTARY
                    ? FDna.GetSection(static_cast<std::int32_t>(first), len)
                    : FDna.GetComplementarySection(static_cast<std::int32_t>(site.Position), len);
      return FBuffer;
    }
    std::string_view bases;
    if (FPacked != nullptr) {
      FPacked->Text(first - 1, len, FText);
      bases = FText;
    } else {
      bases = std::string_view(FSequence.data() + (first - 1), static_cast<std::size_t>(len));
    }
    if (site.Strand == TStrand::TSCOMPLEMENTARY) return bases;
    FBuffer.resize(bases.size());
    for (std::size_t i = 0; i < bases.size(); ++i)
      FBuffer[i] = FComplement[static_cast<unsigned char>(bases[bases.size() - 1 - i])];
    return FBuffer;
  }

 private:
  TDNAoligoMismatch& FDna;
  const TPackedTarget* FPacked;
  const std::string& FSequence;
  std::int64_t FLength;
  std::array<char, 256> FComplement{};
  std::string FBuffer;
  std::string FText;  // a packed site's bases
};

void Evaluate(TDNAoligoMismatch& dna, const TPackedTarget* packed, TOligoMismatch& oligo, TSitesList& sites,
              std::string_view probe, std::int32_t mismatches, double gCutoff, TAllowed allowed,
              TResultStorage resultStorage, THybSitesList& hybSites);

}  // namespace

std::int32_t Compare(std::string_view seq1, std::string_view seq2) {
  const auto len = static_cast<std::int32_t>(seq1.size());
  if (seq2.size() != seq1.size()) {
    if (seq1.find('X') != std::string_view::npos || seq2.find('X') != std::string_view::npos) return len;
    std::int32_t match = 0;
    for (std::size_t i = 0; i < seq1.size(); ++i) {
      const std::size_t facing = seq1.size() - 1 - i;
      if (facing < seq2.size() && bases::Partner(seq1[i]) == seq2[facing] &&
          seq2[facing] != '\0')
        ++match;
    }
    return len - match;
  }
  // Equal lengths, the case of every evaluated site: one branch-free pass that also looks
  // for an X. A non-base in seq1 has partner 0, which only a 0 in seq2 could equal.
  std::int32_t match = 0;
  bool hasX = false;
  for (std::size_t i = 0, facing = seq1.size(); i < seq1.size(); ++i) {
    const char a = seq1[i];
    const char b = seq2[--facing];
    hasX |= (a == 'X') | (b == 'X');
    match += static_cast<std::int32_t>((bases::Partner(a) == b) & (b != '\0'));
  }
  return hasX ? len : len - match;
}

void EvaluateSites(TDNAoligoMismatch& dna, TSitesList& sites, std::string_view probe, std::int32_t mismatches,
                   double gCutoff, TAllowed allowed, TResultStorage resultStorage, THybSitesList& hybSites) {
  EvaluateSites(dna, dna.Oligo(), sites, probe, mismatches, gCutoff, allowed, resultStorage, hybSites);
}

void EvaluateSites(TDNAoligoMismatch& dna, TOligoMismatch& oligo, TSitesList& sites, std::string_view probe,
                   std::int32_t mismatches, double gCutoff, TAllowed allowed, TResultStorage resultStorage,
                   THybSitesList& hybSites) {
  Evaluate(dna, nullptr, oligo, sites, probe, mismatches, gCutoff, allowed, resultStorage, hybSites);
}

void EvaluateSites(const TPackedTarget& bases, TDNAoligoMismatch& dna, TOligoMismatch& oligo, TSitesList& sites,
                   std::string_view probe, std::int32_t mismatches, double gCutoff, TAllowed allowed,
                   TResultStorage resultStorage, THybSitesList& hybSites) {
  Evaluate(dna, &bases, oligo, sites, probe, mismatches, gCutoff, allowed, resultStorage, hybSites);
}

namespace {

void Evaluate(TDNAoligoMismatch& dna, const TPackedTarget* packed, TOligoMismatch& oligo, TSitesList& sites,
              std::string_view probe, std::int32_t mismatches, double gCutoff, TAllowed allowed,
              TResultStorage resultStorage, THybSitesList& hybSites) {
  // Most probes have no site on most small targets (a database of many records): the
  // cutter's set-up is skipped for them.
  if (sites.Count() == 0) {
    sites.First();
    return;
  }
  const auto lenSec = static_cast<std::int32_t>(probe.size());
  TSectionCutter cutter(dna, packed);
  const auto candidates = sites.Items();
  std::optional<THybSite> mostStable;

  std::size_t index = 0;
  for (sites.First(); sites.Status() != TStatus::EOL; sites.Next(), ++index) {
    const TSite site = sites.GetSite();
    if (index + 4 < candidates.size()) cutter.Prefetch(candidates[index + 4], lenSec);
    const std::string_view section = cutter.Cut(site, lenSec);
    // A count can only exceed a limit below the probe's length.
    const bool limited = allowed != TAllowed::ALLSITES && mismatches < lenSec;
    if (section.size() == probe.size()) {
      // Equal lengths: the model would hold probe and section unchanged, so the count is
      // taken before loading it, and a site with too many mismatches never touches it.
      if (limited && Compare(probe, section) > mismatches) continue;
      oligo.SetOligonucleotide(probe);
      oligo.SetComplement(section);
    } else {
      // The model shortens the longer strand; count on what it holds.
      oligo.SetOligonucleotide(probe);
      oligo.SetComplement(section);
      if (allowed != TAllowed::ALLSITES && Compare(oligo.Sequence(), oligo.GetComplement()) > mismatches) continue;
    }
    oligo.SetCheckEnds(true);
    oligo.CheckPairingProperties();
    const double g = oligo.GetGibbs();
    if (!(g < gCutoff)) continue;  // strict, and false for a NaN
    if (resultStorage == TResultStorage::RSMORESTABLESITE) {
      if (!mostStable || g < mostStable->G)
        mostStable = THybSite{site.Position, site.Strand, oligo.GetComplement(), g};
    } else {
      hybSites.Insert(THybSite{site.Position, site.Strand, oligo.GetComplement(), g});
    }
  }
  if (mostStable) hybSites.Insert(std::move(*mostStable));
}

}  // namespace

}  // namespace dnasuite
