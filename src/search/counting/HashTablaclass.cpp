/*
 * Counts how often each position is inserted, using chained cells kept in one vector and linked by
 * index, with one chain head per bucket. Insert returns a THTSite (bucket, index along the chain,
 * cell slot). GetSpecificItem and HTPush use that site to read a cell or set its Pushed flag.
 * Reset clears only the heads it touched, so reusing the table costs no more than the buckets it
 * used. AcquireStartCounts separately lends a zero-filled array of 16-bit counts.
 */
#include "search/counting/HashTablaclass.h"

#include <algorithm>

namespace dnasuite {

THashTablaclass::THashTablaclass(std::int32_t htSize) { Reset(htSize); }

void THashTablaclass::Reset(std::int32_t htSize) {
  // Heads stay -1 except those listed in FTouched, so only they need clearing; a bigger
  // size only grows the head array, whose new entries start empty.
  for (const std::int32_t bucket : FTouched) FHeads[static_cast<std::size_t>(bucket)] = -1;
  FTouched.clear();
  FCells.clear();
  FSize = htSize < 1 ? 1 : htSize;
  // A power-of-two size gets a mask: 8 gives 7, so position 13 goes to bucket 5. Any other size,
  // such as 6, gets -1, which sends keys through HashKey.
  FMask = (FSize & (FSize - 1)) == 0 ? FSize - 1 : -1;
  if (FHeads.size() < static_cast<std::size_t>(FSize)) FHeads.resize(static_cast<std::size_t>(FSize), -1);
}

THTSite THashTablaclass::Insert(std::int64_t position) {
  std::int32_t key = 0;
  if (position >= 0 && FMask >= 0) {
    key = static_cast<std::int32_t>(position & FMask);  // the same remainder, without a division
  } else {
    key = HashKey(position);
    // A negative HashKey result is moved into 0..FSize-1 by adding FSize.
    if (key < 0) key += FSize;
  }
  std::int32_t& head = FHeads[static_cast<std::size_t>(key)];
  const auto newSlot = static_cast<std::int32_t>(FCells.size());
  if (head < 0) {
    FTouched.push_back(key);
    head = newSlot;
    FCells.push_back({position, 1, -1, false});
    // The first cell in a bucket sits at chain index 0; index counts the steps from the head.
    return {key, 0, newSlot};
  }
  std::int32_t slot = head;
  std::int32_t index = 0;
  for (;;) {
    TNode& node = FCells[static_cast<std::size_t>(slot)];
    if (node.Position == position) {
      ++node.Frequency;
      return {key, index, slot};
    }
    ++index;
    if (node.Next < 0) break;
    slot = node.Next;
  }
  FCells[static_cast<std::size_t>(slot)].Next = newSlot;  // no reference held across the growth
  FCells.push_back({position, 1, -1, false});
  return {key, index, newSlot};
}

std::int32_t THashTablaclass::FindSlot(std::int32_t firstPos, std::int32_t secondPos) const {
  if (firstPos < 0 || firstPos >= FSize || secondPos < 0) return -1;
  std::int32_t slot = FHeads[static_cast<std::size_t>(firstPos)];
  // secondPos steps along Next; a chain shorter than that yields -1.
  for (std::int32_t i = 0; i < secondPos && slot >= 0; ++i)
    slot = FCells[static_cast<std::size_t>(slot)].Next;
  return slot;
}

std::int32_t THashTablaclass::SlotOf(const THTSite& place) const {
  // Any in-range slot is used as is, without checking that it lies in bucket FirstPos.
  if (place.Slot >= 0 && place.Slot < Count()) return place.Slot;
  return FindSlot(place.FirstPos, place.SecondPos);
}

THashTablaclass::TCell THashTablaclass::GetSpecificItem(std::int32_t firstPos, std::int32_t secondPos) const {
  return GetSpecificItem(THTSite{firstPos, secondPos});
}

THashTablaclass::TCell THashTablaclass::GetSpecificItem(const THTSite& place) const {
  const std::int32_t slot = SlotOf(place);
  // A site that matches no cell yields a default TCell.
  if (slot < 0) return {};
  const TNode& node = FCells[static_cast<std::size_t>(slot)];
  return {node.Position, node.Frequency, node.Pushed};
}

void THashTablaclass::HTPush(std::int32_t firstPos, std::int32_t secondPos, bool htValue) {
  HTPush(THTSite{firstPos, secondPos}, htValue);
}

void THashTablaclass::HTPush(const THTSite& place, bool htValue) {
  const std::int32_t slot = SlotOf(place);
  if (slot >= 0) FCells[static_cast<std::size_t>(slot)].Pushed = htValue;
}

std::uint16_t* THashTablaclass::AcquireStartCounts(std::int64_t count) {
  // Counts handed out earlier may be nonzero, so they are zeroed here rather than when they are
  // handed back.
  if (FCountsDirty) std::fill(FStartCounts.begin(), FStartCounts.end(), std::uint16_t{0});
  const auto needed = static_cast<std::size_t>(std::max<std::int64_t>(count, 1));
  // Growing fills the new entries with zeros; a smaller need keeps the larger array.
  if (FStartCounts.size() < needed) FStartCounts.resize(needed, 0);
  FCountsDirty = true;
  return FStartCounts.data();
}

}  // namespace dnasuite
