// The close-site search for long targets: the probes are indexed by spaced seeds and the
// packed target is read once, in order, by as many threads as asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "search/seeds/SeedDesign.h"
#include "seqmodel/PackedTarget.h"
#include "search/SitesList.h"
#include "search/SearchTypes.h"

namespace dnasuite {

// A probe of the seed scan, with the word size and hit cutoff the word rules give it:
// they set the order of its sites.
struct TSeedScanProbe {
  std::string_view Sequence;
  std::int32_t WordSize = 0;
  std::int32_t HitCutoff = 0;
};

// True when TSeedScan finds for probe exactly the sites FindCloseSites finds: a probe of
// A, C, G, T only whose word rules guarantee that every site within `mismatches` keeps
// hitCutoff clear words (FindCloseSites's own condition).
bool SeedScanApplies(std::string_view probe, std::int32_t wordSize, std::int32_t hitCutoff,
                     std::int32_t mismatches);

// The bases of each piece when a probe of length bases is searched by pieces with
// `mismatches` mismatches (TSeedScan, from its piece threshold on): pieces of at least 16
// bases (so that an exact key is selective) and at most 32, so many that one of them holds
// at most one mismatch of every site; 0 when the probe is too short for that.
std::int32_t PieceLength(std::int64_t length, std::int32_t mismatches);

// The sites of every probe of a scan, each probe's in search order. Only the probes with a
// site are held (a record of a database has sites of few of thousands of probes), ascending,
// so that a scan's result costs its sites rather than its probe count.
class TSeedScanSites {
 public:
  std::size_t Probes() const { return FProbes; }
  // The probes with at least one site, ascending.
  const std::vector<std::uint32_t>& WithSites() const { return FWith; }
  std::size_t Count(std::size_t probe) const {
    const std::size_t place = Place(probe);
    return place == kNone ? 0 : FFirst[place + 1] - FFirst[place];
  }
  // Appends probe's sites to sites, in the order FindCloseSites gives them; or only count
  // of them from the one at index from (0-based) on.
  void AppendTo(std::size_t probe, TSitesList& sites) const { AppendTo(probe, 0, Count(probe), sites); }
  void AppendTo(std::size_t probe, std::size_t from, std::size_t count, TSitesList& sites) const;
  // The sites of groups of probes taken together: group g is probes groups[g] to
  // groups[g + 1] - 1, its sites theirs in probe order, a site (strand and start) that an
  // earlier probe of the group has already given left out.
  TSeedScanSites Merged(const std::vector<std::size_t>& groups) const;

 private:
  friend class TSeedScan;
  static constexpr std::size_t kNone = ~std::size_t{0};
  // The place of probe in FWith; kNone when it has no site.
  std::size_t Place(std::size_t probe) const;

  std::size_t FProbes = 0;
  std::vector<std::uint32_t> FWith;
  // Per probe of FWith, a run of sort keys (see SeedScan.cpp); the one at place i starts at
  // FFirst[i], and FFirst ends with the key count.
  std::vector<std::size_t> FFirst;
  std::unique_ptr<std::uint64_t[]> FKeys;
};

// The close sites of a group of probes on one target at a time. For each probe, the sites
// are exactly those FindCloseSites reports, in its order: every start on the searched
// strands where the probe differs from the target in at most `mismatches` positions (a
// target position holding no base differs from every base), ordered by the probe offset at
// which the counting search would reach the hit cutoff, then direct sites ascending, then
// complementary sites descending.
//
// Cost: one pass over the packed target per seed shape (a bitmap of the probes' seed keys
// filters the positions; a design with a step reads only every step-th position), plus a
// check of each seed hit; memory: the index of the probes and 8 bytes per site found.
//
// A large probe set fills most of the bitmap and its index outgrows the processor's caches,
// so that each hit's look-up waits for the memory. From joinProbes probes on, the hits of a
// stretch of the target (up to 2^23 positions) are first sorted into 1,024 buckets by key,
// each hit with the codes of its window, and then looked up bucket by bucket, each bucket's
// part of the index staying in the cache; most candidates are rejected on the hit's own
// codes. The sites are the same, only the order in which they are found changes (and that
// is sorted away). That costs 16 bytes per position and seed shape, twice, per thread.
//
// From pieceProbes probes on, the spaced seeds of a very large set would give each target
// position many candidates to verify. The probes long enough for it (PieceLength) are then
// cut into pieces instead, so many that at least one piece of every site differs from the
// target in at most one position; every pattern with at most that many substitutions of
// each piece is indexed, and each target position looks up its own bases exactly (a bitmap
// filters first): nearly every candidate is a site. A site is reported through the first
// of its pieces that lies that close. The index costs 8 bytes per variant (about 61 per
// piece of 20 bases at one substitution) plus a bitmap and directory of at most 768 MB.
class TSeedScan {
 public:
  // Probe count from which the hits are looked up bucket by bucket (see above).
  static constexpr std::size_t kJoinProbes = 20000;
  // Probe count from which the probes are indexed by their pieces' variants (see above).
  static constexpr std::size_t kPieceProbes = 200000;

  // Throws std::invalid_argument when a probe fails SeedScanApplies.
  // threads: how many may build the index (the results do not depend on it).
  TSeedScan(const std::vector<TSeedScanProbe>& probes, std::int32_t mismatches, TStrand strand,
            std::size_t joinProbes = kJoinProbes, std::size_t pieceProbes = kPieceProbes, std::int32_t threads = 1);
  ~TSeedScan();
  TSeedScan(TSeedScan&&) noexcept;
  TSeedScan& operator=(TSeedScan&&) noexcept;
  TSeedScan(const TSeedScan&) = delete;
  TSeedScan& operator=(const TSeedScan&) = delete;

  // Scans target with `threads` threads (at least 1; they take chunks of the target in
  // turn). The result does not depend on the thread count. A target of at most 65,536 bases
  // is scanned by the calling thread alone, with buffers it keeps for its next such target
  // (a database's records, one after another): a few hundred KB per thread.
  TSeedScanSites Find(const TPackedTarget& target, std::int32_t threads) const;

  // The index of one seed shape (defined in SeedScan.cpp).
  struct TIndex;
  // The index of the pieces' variants (defined in PieceIndex.h).
  struct TPieceIndex;

 private:
  struct TFound;
  // Buffers one thread reuses from site to site.
  struct TScratch {
    std::vector<std::uint64_t> Differs;
    std::vector<std::int32_t> MismatchAt;
  };
  // Buffers one thread reuses from stretch to stretch when the hits are sorted into buckets.
  struct TJoinHit;
  struct TJoinScratch;
  // Buffers one thread reuses from block to block, and from target to target (the blocks'
  // seed hits, their entries' places, the check's buffers).
  struct TScanScratch;
  // All the buffers of one thread's scan (defined in SeedScan.cpp).
  struct TThreadScratch;
  // The sites whose reporting seed window starts in from..to-1 (0-based).
  void Scan(const TPackedTarget& target, std::int64_t from, std::int64_t to, TScanScratch& scratch,
            TFound& found) const;
  // The stretch from..to-1 by the method of each probe, with the buffers of scratch.
  void ScanStretch(const TPackedTarget& target, std::int64_t from, std::int64_t to, TThreadScratch& scratch,
                   TFound& found) const;
  // The sites of found (one thread's) sorted by probe, then in search order: for a result
  // with fewer sites than probes, whose sorting costs less than a pass over the probes.
  TSeedScanSites FewSites(const TFound& found, TThreadScratch& scratch) const;
  // The sites of what each thread found, counted per probe and moved into place by the
  // threads themselves (found is emptied, its room kept): for many sites.
  TSeedScanSites ManySites(std::vector<TFound>& found) const;
  // The same, the hits of a stretch sorted into buckets by key before they are looked up.
  void ScanJoined(const TPackedTarget& target, std::int64_t from, std::int64_t to, TJoinScratch& join,
                  TFound& found) const;
  // The sites reported by the seed window of index at 0-based position j, whose key's
  // entries are begin..end-1.
  void Check(const TIndex& index, const TPackedTarget& target, std::int64_t j, std::uint32_t begin,
             std::uint32_t end, TScratch& scratch, TFound& found) const;
  struct TPattern;
  // Adds the site of pattern at 0-based position first of an n-base target when the counting
  // search would reach it: its differing positions are in scratch.Differs, one low bit per
  // position and 32 positions a word.
  void Report(const TPattern& pattern, std::int64_t first, std::int64_t n, TScratch& scratch,
              TFound& found) const;
  // Buffers one thread reuses from block to block of the piece lookup.
  struct TPieceScratch;
  // Indexes the pieces of the patterns given (numbers in FPatterns), pieceLength bases each,
  // on up to threads threads.
  void IndexPieces(const std::vector<std::uint32_t>& patterns, std::int32_t pieceLength, std::int32_t threads);
  // The sites reported through a piece whose target bases start in from..to-1 (0-based).
  void ScanPieces(const TPackedTarget& target, std::int64_t from, std::int64_t to, TPieceScratch& scratch,
                  TFound& found) const;

  std::vector<TIndex> FIndexes;
  std::unique_ptr<TPieceIndex> FPieces;  // null when no probe is searched by its pieces
  // The threads' buffers of long targets, handed from one Find to the next: a chromosome's
  // take hundreds of MB, and fresh memory costs the system a page fault per page.
  struct TScratchPool;
  std::unique_ptr<TScratchPool> FPool;
  std::vector<TPattern> FPatterns;
  std::vector<std::uint64_t> FCodes;  // every pattern's codes, 32 bases a word
  // Per design, its placements' compared positions, one low bit per 2-bit code, and their
  // offsets modulo the design's step (the placements of one class meet the same windows).
  struct TReporting {
    std::vector<std::uint64_t> Care;
    std::vector<std::int32_t> Class;
  };
  std::vector<TReporting> FReporting;
  std::size_t FProbes = 0;
  std::int32_t FMismatches = 0;
  bool FJoin = false;  // hits looked up bucket by bucket
};

}  // namespace dnasuite
