#include "searchengine/SiteEvaluation.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "seqmodel/DNAoligo.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

namespace {

bool IsWatsonCrick(char a, char b) {
  return (a == 'A' && b == 'T') || (a == 'T' && b == 'A') || (a == 'G' && b == 'C') || (a == 'C' && b == 'G');
}

// Cuts the target strand facing the probe out of dna into a reused buffer, so that a
// candidate costs no allocation once the buffer has grown to the probe's length.
class TSectionCutter {
 public:
  explicit TSectionCutter(TDNAoligoMismatch& dna) : FDna(dna) {
    // The sequence's own complement rule, asked once per letter instead of once per base.
    for (std::size_t c = 0; c < FComplement.size(); ++c)
      FComplement[c] = dna.GetBaseComplementary(static_cast<char>(static_cast<unsigned char>(c)));
  }

  // Direct site: the reverse complement of target bases position..position+len-1.
  // Complementary site: target bases n-position-len+2..n-position+1 as stored.
  std::string_view Cut(const TSite& site, std::int32_t len) {
    const std::int64_t n = FDna.GetDNALength();
    const std::int64_t first =
        site.Strand == TStrand::TSCOMPLEMENTARY ? n - std::int64_t{site.Position} - len + 2 : site.Position;
    const std::string& sequence = FDna.Sequence();
    if (first < 1 || first + len - 1 > n) {
      // Not wholly on the target, which the hit search never yields: the sequence's own
      // rule for such sections (empty, or across the origin of a circular molecule).
      FBuffer = site.Strand == TStrand::TSCOMPLEMENTARY
                    ? FDna.GetSection(static_cast<std::int32_t>(first), len)
                    : FDna.GetComplementarySection(site.Position, len);
      return FBuffer;
    }
    const std::string_view bases(sequence.data() + (first - 1), static_cast<std::size_t>(len));
    if (site.Strand == TStrand::TSCOMPLEMENTARY) return bases;
    FBuffer.resize(bases.size());
    for (std::size_t i = 0; i < bases.size(); ++i)
      FBuffer[i] = FComplement[static_cast<unsigned char>(bases[bases.size() - 1 - i])];
    return FBuffer;
  }

 private:
  TDNAoligoMismatch& FDna;
  std::array<char, 256> FComplement{};
  std::string FBuffer;
};

}  // namespace

std::int32_t Compare(std::string_view seq1, std::string_view seq2) {
  const auto len = static_cast<std::int32_t>(seq1.size());
  if (seq1.find('X') != std::string_view::npos || seq2.find('X') != std::string_view::npos) return len;
  std::int32_t match = 0;
  for (std::size_t i = 0; i < seq1.size(); ++i) {
    const std::size_t facing = seq1.size() - 1 - i;
    if (facing < seq2.size() && IsWatsonCrick(seq1[i], seq2[facing])) ++match;
  }
  return len - match;
}

void EvaluateSites(TDNAoligoMismatch& dna, TSitesList& sites, std::string_view probe, std::int32_t mismatches,
                   double gCutoff, TAllowed allowed, TResultStorage resultStorage, THybSitesList& hybSites) {
  const auto lenSec = static_cast<std::int32_t>(probe.size());
  TOligoMismatch& oligo = dna.Oligo();
  TSectionCutter cutter(dna);
  std::optional<THybSite> mostStable;

  for (sites.First(); sites.Status() != TStatus::EOL; sites.Next()) {
    const TSite site = sites.GetSite();
    oligo.SetOligonucleotide(probe);
    oligo.SetComplement(cutter.Cut(site, lenSec));
    const std::int32_t noMis = Compare(oligo.Sequence(), oligo.GetComplement());
    // Counting first keeps sites with too many mismatches away from the costly analysis.
    if (noMis > mismatches && allowed != TAllowed::ALLSITES) continue;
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

}  // namespace dnasuite
