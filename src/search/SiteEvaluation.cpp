#include "search/SiteEvaluation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "bases/Bases.h"
#include "seqmodel/DNAClass.h"
#include "seqmodel/Target.h"
#include "thermo/OligoMismatch.h"
#include "thermo/ProbeDuplexes.h"

namespace dnasuite {

namespace {

// The IUPAC complement of every letter, for the strand facing a direct site.
const std::array<char, 256>& ComplementTable() {
  static const std::array<char, 256> table = [] {
    std::array<char, 256> complement{};
    for (std::size_t c = 0; c < complement.size(); ++c)
      complement[c] = IupacComplement(static_cast<char>(static_cast<unsigned char>(c)));
    return complement;
  }();
  return table;
}

// Cuts the target strand facing the probe out of the target: a view of the stored bases for
// a complementary site, a reused buffer for a direct one, so that a candidate costs no
// allocation once the buffer has grown to the probe's length.
class TSectionCutter {
 public:
  // The bases come from the target's text when it holds one, else from its packed bases.
  explicit TSectionCutter(const TTarget& target)
      : FPacked(target.WithText ? nullptr : &target.Packed),
        FSequence(target.Text),
        FLength(target.Length()),
        FComplement(ComplementTable()) {}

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
    // Not wholly on the target: a linear molecule has no section there.
    if (first < 1 || first + len - 1 > FLength) return {};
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
  const TPackedTarget* FPacked;  // the bases, when the target holds no text
  const std::string& FSequence;
  std::int64_t FLength;
  const std::array<char, 256>& FComplement;
  std::string FBuffer;
  std::string FText;  // a packed site's bases
};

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

std::int32_t CompareIupac(std::string_view seq1, std::string_view seq2) {
  if (seq1.size() != seq2.size()) return Compare(seq1, seq2);
  std::int32_t differ = 0;
  bool hasX = false;
  for (std::size_t i = 0, facing = seq1.size(); i < seq1.size(); ++i) {
    const char a = seq1[i];
    const char b = seq2[--facing];
    hasX |= (a == 'X') | (b == 'X');
    differ += static_cast<std::int32_t>(!bases::IupacPairs(a, b));
  }
  return hasX ? static_cast<std::int32_t>(seq1.size()) : differ;
}

bool IsDegenerateProbe(std::string_view probe) {
  for (const char c : probe)
    if (bases::IsDegenerate(c)) return true;
  return false;
}

std::size_t VariantCount(std::string_view probe, std::size_t limit) {
  std::size_t count = 1;
  for (const char c : probe) {
    const auto bases = static_cast<std::size_t>(std::popcount(bases::IupacSet(c)));
    if (bases > 1) count *= bases;
    if (count > limit) return limit + 1;
  }
  return count;
}

namespace {

// The bases of a letter's set, in the order A, C, G, T; the letter itself when it stands
// for none or one.
std::string SetBases(char letter) {
  const std::uint8_t set = bases::IupacSet(letter);
  if (!bases::IsDegenerate(letter)) return std::string(1, letter);
  std::string letters;
  for (std::uint8_t code = 0; code < 4; ++code)
    if ((set >> code & 1U) != 0) letters += bases::kLetters[code];
  return letters;
}

// Free energy of the duplex of oligo with section under model, frayed ends checked.
double DuplexGibbs(TOligoMismatch& model, std::string_view oligo, std::string_view section) {
  if (oligo.size() == section.size()) return model.DuplexGibbs(oligo, section);
  model.SetOligonucleotide(oligo);
  model.SetComplement(section);
  model.SetCheckEnds(true);
  model.CheckPairingProperties();
  return model.GetGibbs();
}

// True when g is to replace best: lower, or a number where best is none.
bool Lower(double g, double best) { return g < best || (std::isnan(best) && !std::isnan(g)); }

}  // namespace

std::vector<std::string> ProbeVariants(std::string_view probe) {
  std::vector<std::string> variants{std::string(probe)};
  for (std::size_t i = 0; i < probe.size(); ++i) {
    if (!bases::IsDegenerate(probe[i])) continue;
    const std::string choices = SetBases(probe[i]);
    std::vector<std::string> next;
    next.reserve(variants.size() * choices.size());
    for (const std::string& variant : variants)
      for (const char base : choices) {
        next.push_back(variant);
        next.back()[i] = base;
      }
    variants = std::move(next);
  }
  return variants;
}

std::string ResolveVariant(TOligoMismatch& model, std::string_view probe, std::string_view section) {
  std::string variant(probe);
  // Degenerate positions facing a base outside their sets, and the bases they may take.
  std::vector<std::size_t> open;
  std::vector<std::string> choices;
  std::size_t combinations = 1;
  for (std::size_t i = 0; i < probe.size(); ++i) {
    if (!bases::IsDegenerate(probe[i])) continue;
    const std::size_t facing = probe.size() - 1 - i;
    const char target = facing < section.size() ? section[facing] : '\0';
    if (bases::IupacPairs(probe[i], target)) {
      variant[i] = bases::Partner(target);
      continue;
    }
    open.push_back(i);
    choices.push_back(SetBases(probe[i]));
    variant[i] = choices.back()[0];
    combinations = std::min(combinations * choices.back().size(), kMaxProbeVariants + 1);
  }
  if (open.empty()) return variant;
  if (combinations <= kMaxProbeVariants) {
    // Every combination, the last open position varying fastest (ProbeVariants order).
    std::vector<std::size_t> digit(open.size(), 0);
    std::string best = variant;
    double bestG = DuplexGibbs(model, variant, section);
    for (;;) {
      std::size_t j = open.size();
      while (j > 0 && ++digit[j - 1] == choices[j - 1].size()) {
        digit[j - 1] = 0;
        variant[open[j - 1]] = choices[j - 1][0];
        --j;
      }
      if (j == 0) break;
      variant[open[j - 1]] = choices[j - 1][digit[j - 1]];
      const double g = DuplexGibbs(model, variant, section);
      if (Lower(g, bestG)) {
        bestG = g;
        best = variant;
      }
    }
    return best;
  }
  // Too many to try: each open position in turn takes its best base, the others as they are.
  for (std::size_t j = 0; j < open.size(); ++j) {
    char bestBase = choices[j][0];
    double bestG = std::numeric_limits<double>::quiet_NaN();
    for (const char base : choices[j]) {
      variant[open[j]] = base;
      const double g = DuplexGibbs(model, variant, section);
      if (Lower(g, bestG)) {
        bestG = g;
        bestBase = base;
      }
    }
    variant[open[j]] = bestBase;
  }
  return variant;
}

void EvaluateSites(const TTarget& target, TOligoMismatch& oligo, TSitesList& sites, std::string_view probe,
                   std::int32_t mismatches, double gCutoff, TAllowed allowed, TResultStorage resultStorage,
                   THybSitesList& hybSites, bool iupac) {
  TProbeDuplexes duplexes;
  EvaluateSites(target, oligo, duplexes, sites, probe, mismatches, gCutoff, allowed, resultStorage, hybSites, iupac);
}

void EvaluateSites(const TTarget& target, TOligoMismatch& oligo, TProbeDuplexes& duplexes, TSitesList& sites,
                   std::string_view probe, std::int32_t mismatches, double gCutoff, TAllowed allowed,
                   TResultStorage resultStorage, THybSitesList& hybSites, bool iupac, double* lowestG) {
  // Most probes have no site on most small targets (a database of many records): the
  // cutter's set-up is skipped for them.
  if (sites.Count() == 0) {
    sites.First();
    return;
  }
  const auto lenSec = static_cast<std::int32_t>(probe.size());
  // A degenerate probe under the IUPAC reading: each site is worked out with its own variant.
  const bool degenerate = iupac && IsDegenerateProbe(probe);
  // A count can only exceed a limit below the probe's length.
  const bool limited = allowed != TAllowed::ALLSITES && mismatches < lenSec;
  std::string variant;
  TSectionCutter cutter(target);
  const auto candidates = sites.Items();
  std::optional<THybSite> mostStable;

  // Whether a site with free energy g that passes keeps its text.
  const auto textKept = [lowestG](double g, std::int32_t counted) {
    if (lowestG == nullptr || counted < 0) return true;
    if (!(g < *lowestG + 0.01)) return false;
    *lowestG = std::min(*lowestG, g);
    return true;
  };
  const auto keep = [&](THybSite&& site) {
    if (!(site.G < gCutoff)) return;  // strict, and false for a NaN
    if (resultStorage == TResultStorage::RSMORESTABLESITE) {
      if (!mostStable || site.G < mostStable->G) mostStable = std::move(site);
    } else {
      hybSites.Insert(std::move(site));
    }
  };

  // Sites of an A/C/G/T probe facing A/C/G/T bases are worked out a batch at a time; the
  // others (and every site of another probe) one by one by the model, in candidate order.
  if (!degenerate) duplexes.Prepare(oligo, probe);
  const bool batched = !degenerate && duplexes.Usable();
  // The loaded sites; a site's own text is made once its free energy says whether it keeps it.
  std::array<THybSite, TProbeDuplexes::kBatch> pending;
  std::array<double, TProbeDuplexes::kBatch> energies{};
  std::size_t loaded = 0;
  const auto flush = [&] {
    if (loaded == 0) return;
    duplexes.Gibbs(std::span<double>(energies.data(), loaded));
    for (std::size_t slot = 0; slot < loaded; ++slot) {
      THybSite& site = pending[slot];
      site.G = energies[slot];
      if (!(site.G < gCutoff)) continue;
      if (textKept(site.G, site.Mismatches))
        site.Sequence.assign(duplexes.Partner(slot));
      else
        site.Sequence.clear();
      keep(std::move(site));
    }
    loaded = 0;
  };

  std::size_t index = 0;
  for (sites.First(); sites.Status() != TStatus::EOL; sites.Next(), ++index) {
    const TSite site = sites.GetSite();
    if (index + 4 < candidates.size()) cutter.Prefetch(candidates[index + 4], lenSec);
    const std::string_view section = cutter.Cut(site, lenSec);
    if (batched && section.size() == probe.size()) {
      const int unpaired = duplexes.Load(loaded, section);
      if (unpaired >= 0) {
        if (limited && unpaired > mismatches) continue;
        pending[loaded].Position = site.Position;
        pending[loaded].Strand = site.Strand;
        pending[loaded].Mismatches = unpaired;
        if (++loaded == TProbeDuplexes::kBatch) flush();
        continue;
      }
    }
    flush();
    double g = 0.0;
    std::int32_t counted = -1;
    std::string_view duplexSection = section;
    if (section.size() == probe.size()) {
      // Equal lengths: the model would hold probe and section unchanged, so the count is
      // taken first, and the free energy is worked out without loading them into it.
      if (degenerate) {
        if (limited && (counted = CompareIupac(probe, section)) > mismatches) continue;
        variant = ResolveVariant(oligo, probe, section);
        g = oligo.DuplexGibbs(variant, section);
      } else {
        if (limited && (counted = Compare(probe, section)) > mismatches) continue;
        g = oligo.DuplexGibbs(probe, section);
      }
    } else {
      // The model shortens the longer strand; count on what it holds.
      oligo.SetOligonucleotide(probe);
      oligo.SetComplement(section);
      if (allowed != TAllowed::ALLSITES && Compare(oligo.Sequence(), oligo.GetComplement()) > mismatches) continue;
      oligo.SetCheckEnds(true);
      oligo.CheckPairingProperties();
      g = oligo.GetGibbs();
      duplexSection = oligo.GetComplement();
    }
    if (!(g < gCutoff)) continue;
    keep(THybSite{site.Position, site.Strand, textKept(g, counted) ? std::string(duplexSection) : std::string(), g,
                  counted});
  }
  flush();
  if (mostStable) hybSites.Insert(std::move(*mostStable));
}

}  // namespace dnasuite
