// Candidate and evaluated hybridization sites of one probe on one target, and their lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "search/CursorStatus.h"
#include "search/SearchTypes.h"

namespace dnasuite {

// A candidate site. Position is 1-based on the strand named by Strand: a TSDIRECT site
// at P covers target bases P..P+L-1; a TSCOMPLEMENTARY site at Q counts on the
// complementary strand read 5'->3' (its position 1 faces the last target base) and
// covers target bases N-Q-L+2..N-Q+1 (N target length, L probe length).
struct TSite {
  std::int64_t Position = 0;
  TStrand Strand = TStrand::TSDIRECT;  // never TSBOTH

  friend bool operator==(const TSite&, const TSite&) = default;
};

// An evaluated site: Sequence is the target strand facing the probe, written 5'->3' and
// as long as the probe; G its duplex free energy in kcal/mol.
struct THybSite {
  std::int64_t Position = 0;
  TStrand Strand = TStrand::TSDIRECT;
  std::string Sequence;
  double G = 0.0;
  // The mismatches the evaluation counted (Compare, or CompareIupac for a degenerate probe
  // under the IUPAC reading), so that a reader need not count them again; -1 where it did
  // not count them. Not part of the site's identity.
  std::int32_t Mismatches = -1;

  friend bool operator==(const THybSite& a, const THybSite& b) {
    return a.Position == b.Position && a.Strand == b.Strand && a.Sequence == b.Sequence && a.G == b.G;
  }
};

// An append-only list with one built-in read cursor. Fill it completely, then read it:
//   list.First(); while (list.Status() != TStatus::EOL) { use(list.GetSite()); list.Next(); }
// Records go in and come out by value; Items() gives the whole list without the cursor.
template <typename TRecord>
class TSiteCursorList {
 public:
  // Appends a copy of site at the end.
  void Insert(TRecord site) { FItems.push_back(std::move(site)); }

  // Puts the cursor on the first record; Status is ONFIRST, or EOL when the list is empty.
  void First() {
    FCursor = 0;
    FStatus = FItems.empty() ? TStatus::EOL : TStatus::ONFIRST;
  }

  // Moves the cursor one record on; past the end it only sets EOL.
  void Next() {
    if (FCursor < FItems.size())
      ++FCursor;
    else
      FStatus = TStatus::EOL;
  }

  // The record under the cursor; Status becomes READING, or EOL on the last record.
  // Past the end: an empty record, Status unchanged.
  TRecord GetSite() {
    if (FCursor >= FItems.size()) return TRecord{};
    FStatus = FCursor + 1 < FItems.size() ? TStatus::READING : TStatus::EOL;
    return FItems[FCursor];
  }

  TStatus Status() const { return FStatus; }
  std::int32_t Count() const { return static_cast<std::int32_t>(FItems.size()); }

  // Empties the list (the cursor with it); Status is left as it was.
  void Clear() {
    FItems.clear();
    FCursor = 0;
  }

  std::span<const TRecord> Items() const { return FItems; }
  // The records, moved out: the list is left empty (as after Clear).
  std::vector<TRecord> TakeItems() {
    FCursor = 0;
    return std::exchange(FItems, {});
  }

 private:
  std::vector<TRecord> FItems;
  std::size_t FCursor = 0;  // index of the record GetSite reads next; size() = past the end
  TStatus FStatus = TStatus::EOL;
};

// Candidate sites of one probe, in the order the hit search found them.
using TSitesList = TSiteCursorList<TSite>;
// Sites that passed the evaluation, in the order evaluated.
using THybSitesList = TSiteCursorList<THybSite>;

}  // namespace dnasuite
