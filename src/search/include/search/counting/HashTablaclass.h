// The position table of the hit search: word-hit votes counted per candidate start.
#pragma once

#include <cstdint>
#include <vector>

namespace dnasuite {

// Where a cell lies: bucket FirstPos (Position mod Size) and index SecondPos within that
// bucket's chain, in order of first insertion. Valid until the table is reset or destroyed.
struct THTSite {
  std::int32_t FirstPos = 0;
  std::int32_t SecondPos = 0;
  // The cell's place in the table's storage, set by Insert for constant-time access;
  // -1 (a place written by hand) makes the table find the cell from the two indices.
  std::int32_t Slot = -1;

  friend bool operator==(const THTSite& a, const THTSite& b) {
    return a.FirstPos == b.FirstPos && a.SecondPos == b.SecondPos;
  }
};

// An exact map from start position to its hit count and reported flag, with Size buckets
// chained in insertion order; the size only affects speed. Cells live in one pool and the
// buckets' heads are cleared one by one, so Reset costs the number of positions held, not
// the size, and storage is reused across searches without allocation per hit.
class THashTablaclass {
 public:
  // One counted start position.
  struct TCell {
    std::int64_t Position = 0;   // the key: a 1-based start position
    std::int32_t Frequency = 0;  // hits counted for it, 1 or more
    bool Pushed = false;         // true once it has been reported as a candidate

    friend bool operator==(const TCell&, const TCell&) = default;
  };

  // A table of one bucket.
  THashTablaclass() : THashTablaclass(1) {}
  // htSize buckets; a size below 1 is taken as 1.
  explicit THashTablaclass(std::int32_t htSize);

  // Empties the table and gives it htSize buckets (at least 1), keeping its storage.
  void Reset(std::int32_t htSize);

  std::int32_t Size() const { return FSize; }
  // Positions held.
  std::int32_t Count() const { return static_cast<std::int32_t>(FCells.size()); }

  // position mod Size() as the remainder of truncated division (negative for a negative
  // position).
  std::int32_t HashKey(std::int64_t position) const { return static_cast<std::int32_t>(position % FSize); }

  // Counts one hit for position and returns where its cell lies. A new cell goes to the
  // end of its bucket's chain with Frequency 1 and Pushed false. A negative position,
  // which the search never counts, is kept in bucket HashKey(position) + Size().
  THTSite Insert(std::int64_t position);

  // A copy of the cell at that place. The two-index forms walk the bucket's chain; the
  // THTSite form reaches the cell directly. Places not returned by Insert give an empty
  // cell and are ignored by HTPush.
  TCell GetSpecificItem(std::int32_t firstPos, std::int32_t secondPos) const;
  TCell GetSpecificItem(const THTSite& place) const;
  void HTPush(std::int32_t firstPos, std::int32_t secondPos, bool htValue);
  void HTPush(const THTSite& place, bool htValue);

  // The hit search's fast path beside the cells: count words, all zero, that the search
  // raises for the starts of one block of the target at a time. The caller brings each
  // one it raised back to zero and then calls ReleaseStartCounts; counts not handed back
  // that way (a search cut short) are zeroed at the next call. The storage is kept for the
  // next search; the pointer lives until then.
  std::uint16_t* AcquireStartCounts(std::int64_t count);
  void ReleaseStartCounts() { FCountsDirty = false; }

 private:
  struct TNode {
    std::int64_t Position;
    std::int32_t Frequency;
    std::int32_t Next;  // slot of the next cell of the bucket, -1 after the last
    bool Pushed;
  };

  // Slot of the cell at that place, or -1.
  std::int32_t FindSlot(std::int32_t firstPos, std::int32_t secondPos) const;
  std::int32_t SlotOf(const THTSite& place) const;

  std::int32_t FSize = 1;
  std::int32_t FMask = 0;              // FSize - 1 when FSize is a power of two, else -1
  std::vector<std::int32_t> FHeads;    // first slot of each bucket, -1 when empty; may exceed FSize
  std::vector<std::int32_t> FTouched;  // buckets whose head is set, for a cheap Reset
  std::vector<TNode> FCells;
  std::vector<std::uint16_t> FStartCounts;  // see AcquireStartCounts
  bool FCountsDirty = false;
};

}  // namespace dnasuite
