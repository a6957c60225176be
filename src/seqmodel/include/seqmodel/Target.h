// One target sequence of a run, as it is loaded and searched.
#pragma once

#include <cstdint>
#include <string>

#include "seqmodel/PackedTarget.h"

namespace dnasuite {

class TSequenceReader;
enum class TRecordStatus : std::uint8_t;

// A target: what names it, and its bases. The bases are held packed (two bits a base, the
// runs of other characters kept aside: see TPackedTarget), which is all the seed scan, the
// close-site search and the evaluation read; the text is held instead only when a probe is
// searched through a word table, which is built on the text. A search packs a target held as
// text when a method of it needs the packed bases, and gives back the text of a packed one
// when a word table needs it; neither is kept.
struct TTarget {
  std::int64_t Number = 0;  // its number in the run (or the caller's own tag)
  std::string Name;         // its title line, exactly as read
  std::string Source;       // the file it came from
  // Which form holds the bases: Text when set, else Packed. The loader keeps to it.
  bool WithText = false;
  TPackedTarget Packed;
  std::string Text;

  std::int64_t Length() const { return WithText ? static_cast<std::int64_t>(Text.size()) : Packed.Length(); }
  // Drops the bases, keeping their room for the next target; the rest stays.
  void ClearBases() {
    Packed.Clear();
    Text.clear();
  }
  // Appends the bases of the next record of reader in the target's form and sets Name to its
  // title when that is read whole (see TSequenceReader::Next). A packed target of a one-record
  // file may have its record read by up to `threads` threads, each packing a stretch of lines.
  // Callers ClearBases() first.
  TRecordStatus Load(TSequenceReader& reader, std::int32_t threads);
};

// Room in text for the whole text of reader's file (its size, within the reader's length
// limit), so that a long sequence grows in place instead of being copied at each doubling;
// a refusal only means growing as the bases come.
void ReserveForFile(const TSequenceReader& reader, std::string& text);

}  // namespace dnasuite
