// One DNA sequence in memory: loading from a sequence file, bases, sections, complements.
#pragma once

#include <bitset>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace dnasuite {

enum class TFileFormat : std::uint8_t { ffFasta, ffGenBank, ffUnknown };
enum class TShapeMol : std::uint8_t { Circular, Linear };

// A set of characters, indexed by the character's unsigned 8-bit code.
using TBases = std::bitset<256>;

// The most bases one target sequence may hold, 2^32 - 1. Lengths and positions are 64-bit, so
// this is a chosen bound rather than a wrap: it keeps one target within what a run can hold
// (1 byte a base to load it, 4 GiB at the limit, plus what the search builds on it).
inline constexpr std::int64_t kMaxTargetLength = 4294967295;

class TSequenceReader;
enum class TRecordStatus : std::uint8_t;

// The IUPAC complement of base: A-T, G-C, R-Y, M-K, H-D, B-V; "S", "W", "N", "_" are their
// own; any other character gives "X".
char IupacComplement(char base);

// A DNA sequence with its file name, title line and a base composition counted on first
// demand. Positions are 1-based at this interface (position 1 is the first character);
// characters are 8-bit and only the upper-case letters A, C, G and T count as bases.
// Operations reach one another through virtual calls, so an override in a subclass
// changes the operations built on it (GetComposition reads bases through GiveBase, the
// complementary sections go through GetSection and GetBaseComplementary).
class TDNAClass {
 public:
  // Which strand the stored text holds; the sequence's own notion, not a search setting.
  enum class TStrand : std::uint8_t { Direct, Complementary };

  TDNAClass() = default;
  TDNAClass(const TDNAClass&) = default;
  TDNAClass& operator=(const TDNAClass&) = default;
  TDNAClass(TDNAClass&&) = default;
  TDNAClass& operator=(TDNAClass&&) = default;
  virtual ~TDNAClass() = default;

  const std::string& FileName() const { return FFileName; }
  TFileFormat FileFormat() const { return FFileFormat; }
  bool Checked() const { return FChecked; }
  // 1 after a load or SetSequence, else the Position of the last section handed out.
  std::int64_t IndexDNA() const { return FIndexDNA; }
  const std::string& Sequence() const { return FSequence; }
  // The title line of the last file that could be opened, exactly as read.
  const std::string& Name() const { return FName; }
  TStrand Strand() const { return FStrand; }
  TShapeMol ShapeMol() const { return FShapeMol; }
  // Decides what a section running past the end gives (see GetSection).
  void SetShapeMol(TShapeMol shape) { FShapeMol = shape; }

  // Stores seq unchanged (no case change), strand Direct, IndexDNA 1, composition uncounted.
  virtual void SetSequence(std::string seq);
  // Counts the composition unless it is counted already.
  virtual void GetComposition();
  virtual std::int64_t GetDNALength();
  // Content queries: counted once per sequence, then read from stored counters.
  virtual std::int64_t GetGCContent();
  virtual std::int64_t GetATContent();
  // Characters other than upper-case A, C, G, T (N, lower case, spaces, ...).
  virtual std::int64_t GetOtherBases();
  virtual std::int64_t GetAContent();
  virtual std::int64_t GetTContent();
  virtual std::int64_t GetGContent();
  virtual std::int64_t GetCContent();
  // Appends the sequence of a single-record FASTA file (first line = title, kept whole as
  // Name; the rest upper-cased a-z only, line ends dropped, inner spaces and tabs kept,
  // trailing white space and everything after a Ctrl-Z dropped). Callers Clear() first.
  // A file that cannot be opened or read writes "Cannot open file <fileName>" and a line end
  // to messages and keeps what was appended before; the result is then false. A sequence
  // longer than kMaxTargetLength, or too large for the memory, is not kept: the message then
  // says so, as it does for a FASTQ file (see TSequenceReader), which is not read. A UTF-8
  // byte-order mark at the start is no part of the title.
  virtual bool LoadFromFile(const std::string& fileName, std::ostream& messages);
  // Appends the next record of reader, opened on fileName (see TSequenceReader::Next): its
  // title becomes Name when read whole; counters reset, FileName set, strand Direct after a
  // whole record. Room for the file's text is reserved at the first record. Callers Clear()
  // first; nothing is written anywhere.
  TRecordStatus LoadRecord(TSequenceReader& reader, const std::string& fileName);
  // The character at position, or '\0' outside 1..GetDNALength().
  virtual char GiveBase(std::int64_t position);
  // The bases an IUPAC letter stands for ("_" stands for itself); empty for any other
  // character, lower-case letters included, so those match nothing.
  virtual TBases GetBases(char base);
  // Replaces the character at position; positions outside 1..GetDNALength() change nothing.
  virtual void ChangeBase(char base, std::int64_t position);
  // IupacComplement(base).
  virtual char GetBaseComplementary(char base);
  // The lenSection characters from position on. A section running past the end is empty
  // for a linear molecule and wraps across the origin for a circular one. Empty for a
  // position below 1 or a negative length. Stores position in IndexDNA.
  virtual std::string GetSection(std::int64_t position, std::int64_t lenSection);
  // Reverse complement of GetSection(position, lenSection).
  virtual std::string GetComplementarySection(std::int64_t position, std::int64_t lenSection);
  // Same result as GetComplementarySection.
  virtual std::string GetInvComplementarySection(std::int64_t position, std::int64_t lenSection);
  // Reverse-complements the stored text in place and flips Strand.
  virtual void GenerateComplementary();
  // Empties the sequence; FileName "none", FileFormat ffUnknown. Name, Strand, IndexDNA
  // and ShapeMol keep their values.
  virtual void Clear();
  // Appends base unchanged; the composition counters are left as they are.
  virtual void AddBase(char base);
  // The same place counted on the opposite strand; 0 outside 1..GetDNALength().
  virtual std::int64_t GetComplementaryIndex(std::int64_t position);

 private:
  void ResetCounters();
  void CountIfNeeded();

  std::string FFileName = "none";
  TFileFormat FFileFormat = TFileFormat::ffUnknown;
  bool FChecked = false;
  std::int64_t FIndexDNA = 1;
  std::string FSequence;
  std::string FName;
  std::int64_t FLength = 0;
  TStrand FStrand = TStrand::Direct;
  std::int64_t FAContent = 0;
  std::int64_t FTContent = 0;
  std::int64_t FGContent = 0;
  std::int64_t FCContent = 0;
  std::int64_t FGCContent = 0;
  std::int64_t FATContent = 0;
  std::int64_t FOtherBases = 0;
  TShapeMol FShapeMol = TShapeMol::Linear;
};

}  // namespace dnasuite
