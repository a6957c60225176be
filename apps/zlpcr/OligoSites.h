// The sites of a set of oligos on a target, found by the suite's search engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/SearchTypes.h"
#include "search/TargetSearch.h"

namespace dnasuite {

struct TTarget;
class TOligoMismatch;

// A site of an oligo on a target. Start is 1-based on the target's top strand and names the
// site's leftmost base, whatever its strand: a TSDIRECT site reads as the oligo on the top
// strand (the oligo extends rightwards from it), a TSCOMPLEMENTARY one on the other strand
// (it extends leftwards). Its letters and mismatch positions are held by its TOligoSites.
struct TOligoSite {
  std::int64_t Start = 0;
  TStrand Strand = TStrand::TSDIRECT;
  double G = 0.0;                             // the duplex free energy the search computed, kcal/mol
  std::string_view Sequence;                  // the target strand facing the oligo, 5'->3', as long as the oligo
  std::span<const std::int32_t> MismatchAt;  // 1-based oligo positions (from its 5' end) not paired

  std::int64_t End(std::size_t length) const { return Start + static_cast<std::int64_t>(length) - 1; }
};

// An oligo's sites on a target, in ascending Start (then direct strand first), and the
// letters and mismatch positions they view: a few blocks for all of them rather than two for
// each, of which a chromosome has millions. Moved, never copied (the sites would view the
// copied-from blocks).
class TOligoSites {
 public:
  TOligoSites() = default;
  TOligoSites(TOligoSites&&) noexcept = default;
  TOligoSites& operator=(TOligoSites&&) noexcept = default;
  TOligoSites(const TOligoSites&) = delete;
  TOligoSites& operator=(const TOligoSites&) = delete;

  std::span<const TOligoSite> Sites() const { return FSites; }

 private:
  friend class TOligoSearch;
  std::vector<TOligoSite> FSites;
  std::vector<char> FLetters;
  std::vector<std::int32_t> FMismatches;
};

// The 1-based positions of oligo (5'->3') that do not pair with the facing letters of
// partner (the facing strand 5'->3': oligo position i faces partner position L + 1 - i)
// under the IUPAC reading of the oligo: a position pairs when the facing letter is a base
// whose Watson-Crick partner is among the bases of the oligo letter (bases::IupacPairs), so
// A, C, G, T pair as Watson-Crick bases, and a facing letter that is not a base, or a
// position with no partner, counts.
std::vector<std::int32_t> MismatchPositions(const std::string& oligo, const std::string& partner);

// The search of a fixed set of oligos, every site with at most `mismatches` mismatches on
// both strands of a target, the oligos' IUPAC letters read as their sets of bases (a site's
// free energy is then that of the variant ResolveVariant picks); a site with a mismatch
// among the `end3` bases at its oligo's 3' end is dropped. The engine's index of the oligos
// is built once for every target.
class TOligoSearch {
 public:
  TOligoSearch(TProbes oligos, std::int32_t mismatches, std::int32_t end3, std::int32_t threads);

  const TProbes& Oligos() const { return FOligos; }
  const TSearchSettings& Settings() const { return FSettings; }
  // True when the search reads a target's text (see TProbeIndex::NeedsText).
  bool NeedsText() const { return FIndex.NeedsText(); }
  // Every oligo's sites on target, by oligo; model evaluates the duplexes. The search's threads share the target, or
  // with alone the calling thread searches it by itself (while others search other targets).
  std::vector<TOligoSites> Find(const TTarget& target, TOligoMismatch& model, bool alone = false) const;

 private:
  TProbes FOligos;
  std::int32_t FEnd3;
  TSearchSettings FSettings;
  TSearchSettings FAlone;  // FSettings on one thread
  TProbeIndex FIndex;
};

}  // namespace dnasuite
