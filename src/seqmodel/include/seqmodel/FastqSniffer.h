// Telling FASTQ text from FASTA by its first lines, as a target file is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dnasuite {

// Tells FASTQ text from its first bytes, handed over block by block as they are read: FASTQ
// when the first line (after a UTF-8 byte-order mark) begins with "@" and the third with "+"
// (lines end at LF, CR or CR LF). Decided at the third line's first byte, or sooner.
class TFastqSniffer {
 public:
  // Takes the next bytes of the text (a Ctrl-Z ends it); true once decided.
  bool Feed(std::string_view bytes);
  // The text has ended: what is still undecided is not FASTQ.
  void End() { Decide(false); }
  bool Decided() const { return FDecided; }
  bool Fastq() const { return FFastq; }

 private:
  void Decide(bool fastq) {
    if (FDecided) return;
    FDecided = true;
    FFastq = fastq;
  }
  enum class TState : std::uint8_t { Mark, First, Line, AfterCr, LineStart };
  TState FState = TState::Mark;
  std::size_t FMarked = 0;  // bytes of a byte-order mark seen
  int FLine = 1;            // the line being read, 1-based
  bool FDecided = false;
  bool FFastq = false;
};

// What a FASTQ target is told apart by, for messages.
inline constexpr std::string_view kFastqReason =
    "FASTQ (its first line begins with @ and its third with +), not FASTA";

}  // namespace dnasuite
