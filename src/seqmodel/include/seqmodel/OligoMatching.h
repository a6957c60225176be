// Oligonucleotide matching on a DNA sequence, base by base with ambiguity codes and G-T
// pairs, and a matcher that owns a thermodynamic model. No program of the suite uses these:
// the run finds its sites through the search library and evaluates them with the model
// directly; they serve a caller that compares one oligonucleotide with a sequence by hand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "seqmodel/DNAClass.h"
#include "thermo/OligoClass.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

// Which strands the matching operations compare.
enum class TCheckOn : std::uint8_t { Dire, Comp, Both };

// Acceptance criterion of SearchSimilarity.
enum class TSimilCriteria : std::uint8_t {
  NoSimBases,  // enough similar bases
  BlockSize,   // a long enough run of similar bases
  BothCrit     // either of the two
};

// The comparison of an oligonucleotide with the sequence at one position. Patterns hold
// one symbol per oligonucleotide base: ' ' dissimilar, '.' G-T pair, ':' similar.
struct TRecSimilarity {
  std::int64_t Position = 0;  // 1-based sequence position compared
  std::int32_t Direct = 0;    // similar bases, direct strand
  std::string PatternDir;
  std::int32_t BlockDir = 0;    // longest run of similar bases, direct strand
  std::int32_t Complement = 0;  // pairing bases, complementary strand
  std::string PatternCom;
  std::int32_t BlockCom = 0;  // longest run of pairing bases, complementary strand
};

// A DNA sequence with an oligonucleotide matcher: compares the oligonucleotide named by
// Address() with the sequence position by position, on either strand, with
// ambiguity-aware similarity and optional tolerance of G-T pairs. Positions are 1-based.
// Only derived classes are created; the oligonucleotide is never owned here.
class TDNAoligoClass : public TDNAClass {
 public:
  // Length of the pieces GetOligo cuts from the sequence.
  std::int32_t LenOligo() const { return FLenOligo; }
  void SetLenOligo(std::int32_t lenOligo) { FLenOligo = lenOligo; }
  // Characters GetOligo accepts: A, C, G, T and the codes B, H, K, M, N, R, S, V, W, Y.
  const TBases& Bases() const { return FBases; }
  TCheckOn CheckOn() const { return FCheckOn; }
  void SetCheckOn(TCheckOn checkOn) { FCheckOn = checkOn; }
  std::int32_t MinBasesSim() const { return FMinBasesSim; }
  void SetMinBasesSim(std::int32_t minBasesSim) { FMinBasesSim = minBasesSim; }
  bool PermittedGT() const { return FPermittedGT; }
  void SetPermittedGT(bool permittedGT) { FPermittedGT = permittedGT; }
  // The oligonucleotide the matching operations compare (non-owning; may be null, which
  // compares as an empty oligonucleotide). It must outlive its use here.
  TOligoClass* Address() const { return FAddress; }
  void SetAddress(TOligoClass* address) { FAddress = address; }
  TSimilCriteria SimilCriteria() const { return FSimilCriteria; }
  void SetSimilCriteria(TSimilCriteria criteria) { FSimilCriteria = criteria; }
  std::int32_t MinBlockSize() const { return FMinBlockSize; }
  void SetMinBlockSize(std::int32_t minBlockSize) { FMinBlockSize = minBlockSize; }
  // In the patterns, write the sequence base instead of ' ' at dissimilar positions.
  bool MismatchAsSymbol() const { return FMismatchAsSymbol; }
  void SetMismatchAsSymbol(bool mismatchAsSymbol) { FMismatchAsSymbol = mismatchAsSymbol; }
  // The matcher's own position: the last one given to GetOligo.
  std::int64_t OligoIndexDNA() const { return FIndexDNA; }

  // The LenOligo() characters from position on; empty when they run past the end, when
  // position is below 1, or when one of them is not in Bases().
  virtual std::string GetOligo(std::int64_t position);
  // 0 -> ' ', 1 -> '.', 2 -> ':', anything else '\0'.
  virtual char GetSymbol(std::int32_t similValue);
  // 2 when the ambiguity sets share a base (a gap never counts), 1 for G against a set
  // holding A or T against a set holding C when G-T pairs are permitted, else 0.
  virtual std::int32_t CheckBaseSimilarity(char baseOligo, char baseDNA);
  // Whether the two bases pair: CheckBaseSimilarity against the complement of baseDNA.
  virtual std::int32_t CheckBasePair(char baseOligo, char baseDNA);
  // Compares the oligonucleotide with the sequence from positionDNA on. When it is empty
  // or does not fit, only Position is set.
  virtual TRecSimilarity GetSimilarity(std::int64_t positionDNA);
  bool EvaluateNoSimBases(const TRecSimilarity& rec) const;
  bool EvaluateBlockSize(const TRecSimilarity& rec) const;
  // The first position from beginDNA to endDNA - L + 1 accepted by SimilCriteria(); an
  // empty record (Position 0) when none is.
  virtual TRecSimilarity SearchSimilarity(std::int64_t beginDNA, std::int64_t endDNA);

 protected:
  TDNAoligoClass() = default;

 private:
  static TBases MatcherBases();
  // Sequence of the oligonucleotide in use; empty when none is named.
  const std::string& OligoInUseSequence() const;

  std::int32_t FLenOligo = 0;
  TBases FBases = MatcherBases();
  std::int64_t FIndexDNA = 0;  // beside the sequence's own IndexDNA()
  TOligoClass* FAddress = nullptr;
  TCheckOn FCheckOn = TCheckOn::Both;
  std::int32_t FMinBasesSim = 0;
  bool FPermittedGT = false;
  TSimilCriteria FSimilCriteria = TSimilCriteria::NoSimBases;
  std::int32_t FMinBlockSize = 0;
  bool FMismatchAsSymbol = false;
  // The oligonucleotide of the current matching operation, copied from FAddress at its
  // start (null compares as empty).
  TOligoClass* FOligoInUse = nullptr;
};

// A matcher that owns a thermodynamic model: a sequence together with the model it is
// compared with. Address() names that model from the start.
class TDNAoligoMismatch : public TDNAoligoClass {
 public:
  // An empty sequence and a model with the mismatch energy file fileSrc and the
  // initiation energy file fileMis read. A file that cannot be read is reported by the
  // model on standard output; construction goes on.
  TDNAoligoMismatch(const std::string& fileSrc, const std::string& fileMis);
  // An empty sequence and a copy of model, with no file read again.
  explicit TDNAoligoMismatch(const TOligoMismatch& model);
  // Owns its model: neither copied nor moved.
  TDNAoligoMismatch(const TDNAoligoMismatch&) = delete;
  TDNAoligoMismatch& operator=(const TDNAoligoMismatch&) = delete;

  // The model; lives as long as the matcher.
  TOligoMismatch& Oligo() { return *FOligo; }
  const TOligoMismatch& Oligo() const { return *FOligo; }

 private:
  std::unique_ptr<TOligoMismatch> FOligo;
};

}  // namespace dnasuite
