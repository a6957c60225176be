#include "seqmodel/PackedTarget.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "bases/Bases.h"
#include "concurrency/ParallelFor.h"
#include "textutil/TextUtil.h"

namespace dnasuite {

namespace {

// Shortest part of a target worth a packing thread of its own, in groups of 64 bases.
constexpr std::size_t kMinGroupsPerThread = std::size_t{1} << 16;

// Packs the 64 characters from text on into two words of codes and returns their marks (a
// bit per character that is not a base, whose code is then A).
std::uint64_t PackGroup(const char* text, std::uint64_t* codes) {
#if defined(__SSE2__)
  // Sixteen characters at a time: the letters A, C, G, T found by comparison, their codes
  // taken from bits 1 and 2 of the letter (A 0, C 1, G 3, T 2, then G and T swapped), and
  // the sixteen 2-bit codes gathered into 32 bits by three shift-and-merge steps.
  const __m128i letterA = _mm_set1_epi8('A');
  const __m128i letterC = _mm_set1_epi8('C');
  const __m128i letterG = _mm_set1_epi8('G');
  const __m128i letterT = _mm_set1_epi8('T');
  const __m128i three = _mm_set1_epi8(3);
  const __m128i one = _mm_set1_epi8(1);
  std::uint64_t marks = 0;
  std::uint64_t quarters[4];
  for (int q = 0; q < 4; ++q) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16 * q));
    const __m128i isBase = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, letterA), _mm_cmpeq_epi8(v, letterC)),
                                        _mm_or_si128(_mm_cmpeq_epi8(v, letterG), _mm_cmpeq_epi8(v, letterT)));
    const auto baseBits = static_cast<std::uint32_t>(_mm_movemask_epi8(isBase));
    marks |= static_cast<std::uint64_t>(~baseBits & 0xFFFFU) << (16 * q);
    __m128i code = _mm_and_si128(_mm_srli_epi16(v, 1), three);
    code = _mm_xor_si128(code, _mm_and_si128(_mm_srli_epi16(code, 1), one));
    code = _mm_and_si128(code, isBase);
    __m128i merged = _mm_and_si128(_mm_or_si128(code, _mm_srli_epi16(code, 6)), _mm_set1_epi16(0x000F));
    merged = _mm_and_si128(_mm_or_si128(merged, _mm_srli_epi32(merged, 12)), _mm_set1_epi32(0xFF));
    merged = _mm_or_si128(merged, _mm_srli_epi64(merged, 24));
    const auto low = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_cvtsi128_si32(merged)) & 0xFFFFU);
    const auto high = static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_extract_epi16(merged, 4)) & 0xFFFFU);
    quarters[q] = low | (high << 16);
  }
  codes[0] = quarters[0] | (quarters[1] << 32);
  codes[1] = quarters[2] | (quarters[3] << 32);
  return marks;
#else
  std::uint64_t marks = 0;
  for (std::size_t half = 0; half < 2; ++half) {
    std::uint64_t word = 0;
    // Without a branch: a code of 4 leaves A (0) in the word and sets the mark.
    for (std::size_t k = 0; k < 32; ++k) {
      const std::uint64_t code = bases::Code(text[32 * half + k]);
      word |= (code & 3U) << (2 * k);
      marks |= (code >> 2) << (32 * half + k);
    }
    codes[half] = word;
  }
  return marks;
#endif
}

// A new array of words, its content left to the caller: a chromosome's arrays are written
// once as they are packed, never cleared first.
std::unique_ptr<std::uint64_t[]> NewWords(std::size_t words) {
  auto array = std::make_unique_for_overwrite<std::uint64_t[]>(words);
  // The arrays of a chromosome run to tens of MB: asking for large pages before they are
  // first written saves most of the cost of mapping them a 4 KB page at a time.
  AdviseLargePages(array.get(), words * sizeof(std::uint64_t));
  return array;
}

}  // namespace

TPackedTarget::TPackedTarget(std::string_view sequence, std::int32_t threads) {
  const std::size_t size = sequence.size();
  Grow(static_cast<std::int64_t>(size));
  // Whole groups of 64 bases, each packed by one thread, then the tail one by one.
  const std::size_t groups = size / 64;
  std::vector<std::uint64_t> marks(groups);
  const auto pack = [&](std::size_t firstGroup, std::size_t lastGroup) {
    for (std::size_t g = firstGroup; g < lastGroup; ++g) marks[g] = PackGroup(sequence.data() + 64 * g, &FCodes[2 * g]);
  };
  const std::size_t parts = std::clamp<std::size_t>(groups / kMinGroupsPerThread, 1,
                                                    static_cast<std::size_t>(std::max(threads, 1)));
  // A part per thread, taken in turn: the part of a thread that could not start is packed by
  // one that did.
  ParallelFor(parts, parts, [&](std::size_t p) { pack(groups * p / parts, groups * (p + 1) / parts); });
  if (std::any_of(marks.begin(), marks.end(), [](std::uint64_t m) { return m != 0; })) {
    StartMarks();
    std::copy(marks.begin(), marks.end(), FNonBases.get());
    FHasNonBases = true;
    KeepOthers(sequence, 0, marks.data(), groups);
  }
  FLength = static_cast<std::int64_t>(64 * groups);
  AppendSingly(sequence.substr(64 * groups));
  ClearTail();
}

void TPackedTarget::Clear() {
  FLength = 0;
  FHasNonBases = false;
  FOthers.clear();
  // The mark array, once made, stays and is written along with the codes.
  if (FCodes) ClearTail();
}

void TPackedTarget::Reserve(std::int64_t bases) { Grow(std::max(bases, FLength), true); }

void TPackedTarget::Grow(std::int64_t bases, bool exact) {
  const auto codeWords = static_cast<std::size_t>(bases / 32 + 2);
  const auto markWords = static_cast<std::size_t>(bases / 64 + 2);
  // Words in use: up to the spare one after the last position.
  const auto usedCodes = static_cast<std::size_t>(FLength / 32 + 2);
  const auto usedMarks = static_cast<std::size_t>(FLength / 64 + 2);
  if (codeWords > FCodeWords) {
    // A part in another target's memory has no room but its own.
    if (!FCodes.get_deleter().Owned) throw std::bad_alloc();
    const std::size_t words = exact ? codeWords : std::max(codeWords, 2 * FCodeWords);
    auto grown = NewWords(words);
    if (FCodes) std::copy_n(FCodes.get(), std::min(usedCodes, FCodeWords), grown.get());
    FCodes.reset(grown.release());
    FCodeWords = words;
    if (FLength == 0) ClearTail();
  }
  if (FNonBases && markWords > FMarkWords) {
    const std::size_t words = exact ? markWords : std::max(markWords, 2 * FMarkWords);
    auto grown = NewWords(words);
    std::copy_n(FNonBases.get(), std::min(usedMarks, FMarkWords), grown.get());
    FNonBases = std::move(grown);
    FMarkWords = words;
  }
}

void TPackedTarget::StartMarks() {
  if (FNonBases) return;
  const std::size_t words = FCodeWords / 2 + 2;
  FNonBases = NewWords(words);
  std::fill_n(FNonBases.get(), words, std::uint64_t{0});
  FMarkWords = words;
}

void TPackedTarget::ClearTail() {
  const auto code = static_cast<std::size_t>(FLength >> 5);
  if ((FLength & 31) == 0) FCodes[code] = 0;
  FCodes[code + 1] = 0;
  if (FNonBases) {
    const auto mark = static_cast<std::size_t>(FLength >> 6);
    if ((FLength & 63) == 0) FNonBases[mark] = 0;
    FNonBases[mark + 1] = 0;
  }
}

std::size_t TPackedTarget::AppendSingly(std::string_view text) {
  for (const char letter : text) {
    const std::int64_t position = FLength;
    const auto word = static_cast<std::size_t>(position >> 5);
    const auto shift = static_cast<unsigned>(2 * (position & 31));
    const std::uint8_t code = bases::Code(letter);
    if (shift == 0) FCodes[word] = 0;
    FCodes[word] |= static_cast<std::uint64_t>(code & 3U) << shift;
    if (FNonBases && (position & 63) == 0) FNonBases[position >> 6] = 0;
    if (code > 3) {
      StartMarks();
      FNonBases[position >> 6] |= std::uint64_t{1} << (position & 63);
      FHasNonBases = true;
      KeepOther(position, letter);
    }
    ++FLength;
  }
  return text.size();
}

void TPackedTarget::Append(std::string_view text) {
  if (text.empty()) return;
  Grow(FLength + static_cast<std::int64_t>(text.size()));
  // One by one up to a group boundary, then whole groups of 64, then the rest one by one.
  std::size_t done = AppendSingly(text.substr(0, std::min<std::size_t>(text.size(), (64 - (FLength & 63)) & 63)));
  const std::size_t groups = (text.size() - done) / 64;
  if (groups > 0) {
    FScratch.resize(groups);
    std::uint64_t any = 0;
    std::uint64_t* codes = &FCodes[static_cast<std::size_t>(FLength >> 5)];
    for (std::size_t g = 0; g < groups; ++g) {
      FScratch[g] = PackGroup(text.data() + done + 64 * g, codes + 2 * g);
      any |= FScratch[g];
    }
    if (any != 0) {
      StartMarks();
      FHasNonBases = true;
      KeepOthers(text.substr(done), FLength, FScratch.data(), groups);
    }
    if (FNonBases) std::copy_n(FScratch.data(), groups, &FNonBases[static_cast<std::size_t>(FLength >> 6)]);
    FLength += static_cast<std::int64_t>(64 * groups);
    done += 64 * groups;
  }
  AppendSingly(text.substr(done));
  ClearTail();
}

namespace {

// Appends count bit-groups of width bits (2 for codes, 1 for marks) from source (none: all
// clear) to destination, which holds `held` of them and has room for the rest and a spare
// word. Bits past the held ones in destination are clear, as they are past count in source.
void AppendBits(std::uint64_t* destination, std::int64_t held, const std::uint64_t* source, std::int64_t count,
                unsigned width) {
  const std::int64_t perWord = 64 / width;
  const auto first = static_cast<std::size_t>(held / perWord);
  const auto shift = static_cast<unsigned>((held % perWord) * width);
  const auto words = static_cast<std::size_t>((count + perWord - 1) / perWord);
  if (shift == 0) {
    // Forward, so a source above the destination in the same memory may overlap it.
    if (source != nullptr)
      std::copy(source, source + words, destination + first);
    else
      std::fill_n(destination + first, words, std::uint64_t{0});
    return;
  }
  for (std::size_t i = 0; i < words; ++i) {
    const std::uint64_t word = source != nullptr ? source[i] : 0;
    destination[first + i] |= word << shift;
    destination[first + i + 1] = word >> (64 - shift);
  }
}

}  // namespace

TPackedTarget TPackedTarget::PartOf(TPackedTarget& target, std::int64_t at, std::int64_t room) {
  const auto first = static_cast<std::size_t>(at / 32);
  const auto words = static_cast<std::size_t>(room / 32 + 2);
  if (at < 0 || at % 64 != 0 || room < 0 || first + words > target.FCodeWords)
    throw std::invalid_argument("packed target: part at " + std::to_string(at) + " of " + std::to_string(room) +
                                " positions lies outside the target's room");
  TPackedTarget part;
  part.FCodes = std::unique_ptr<std::uint64_t[], TCodesRelease>(target.FCodes.get() + first, TCodesRelease{false});
  part.FCodeWords = words;
  part.ClearTail();
  return part;
}

void TPackedTarget::Append(const TPackedTarget& other) {
  if (other.FLength == 0) return;
  Grow(FLength + other.FLength);
  // Codes already in this target's memory, above the place they go (a part made by
  // PartOf), move down word by word: each word is read before any write reaches it.
  const std::uint64_t* source = other.FCodes.get();
  if (source != FCodes.get() + FLength / 32 || FLength % 32 != 0)
    AppendBits(FCodes.get(), FLength, source, other.FLength, 2);
  if (other.FHasNonBases) StartMarks();
  if (FNonBases)
    AppendBits(FNonBases.get(), FLength, other.FHasNonBases ? other.FNonBases.get() : nullptr, other.FLength, 1);
  for (const TOtherRun& run : other.FOthers) {
    if (!FOthers.empty() && FOthers.back().Letter == run.Letter &&
        FOthers.back().Start + FOthers.back().Length == FLength + run.Start)
      FOthers.back().Length += run.Length;
    else
      FOthers.push_back({FLength + run.Start, run.Length, run.Letter});
  }
  FHasNonBases = FHasNonBases || other.FHasNonBases;
  FLength += other.FLength;
  ClearTail();
}

void TPackedTarget::KeepOthers(std::string_view text, std::int64_t first, const std::uint64_t* marks,
                               std::size_t words) {
  for (std::size_t w = 0; w < words; ++w)
    for (std::uint64_t bits = marks[w]; bits != 0; bits &= bits - 1) {
      const std::size_t at = 64 * w + static_cast<std::size_t>(std::countr_zero(bits));
      KeepOther(first + static_cast<std::int64_t>(at), text[at]);
    }
}

void TPackedTarget::KeepOther(std::int64_t position, char letter) {
  if (!FOthers.empty()) {
    TOtherRun& last = FOthers.back();
    if (last.Letter == letter && last.Start + last.Length == position) {
      ++last.Length;
      return;
    }
  }
  FOthers.push_back({position, 1, letter});
}

void TPackedTarget::Text(std::int64_t first, std::int64_t length, std::string& out) const {
  out.resize(static_cast<std::size_t>(std::max<std::int64_t>(length, 0)));
  for (std::int64_t done = 0; done < length; done += 32) {
    const std::uint64_t codes = Codes(first + done);
    const std::int64_t count = std::min<std::int64_t>(length - done, 32);
    for (std::int64_t k = 0; k < count; ++k)
      out[static_cast<std::size_t>(done + k)] = "ACGT"[(codes >> (2 * k)) & 3U];
  }
  if (FOthers.empty() || length <= 0) return;
  // The runs that overlap the stretch: from the first one ending after its start.
  const std::int64_t end = first + length;
  auto run = std::partition_point(FOthers.begin(), FOthers.end(),
                                  [first](const TOtherRun& r) { return r.Start + r.Length <= first; });
  for (; run != FOthers.end() && run->Start < end; ++run) {
    const std::int64_t from = std::max(run->Start, first);
    const std::int64_t to = std::min(run->Start + run->Length, end);
    std::fill(out.begin() + (from - first), out.begin() + (to - first), run->Letter);
  }
}

std::vector<std::uint64_t> TPackedTarget::Pack(std::string_view pattern) {
  std::vector<std::uint64_t> words(pattern.size() / 32 + 1, 0);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const std::uint8_t code = bases::Code(pattern[i]);
    if (code >= 4) return {};
    words[i >> 5] |= std::uint64_t{code} << ((i & 31) * 2);
  }
  return words;
}

std::uint64_t TPackedTarget::NonBaseMarks(std::int64_t from) const {
  if (!FHasNonBases) return 0;
  const auto index = static_cast<std::size_t>(from >> 6);
  const auto shift = static_cast<unsigned>(from & 63);
  std::uint64_t marks = FNonBases[index] >> shift;
  if (shift != 0) marks |= FNonBases[index + 1] << (64 - shift);
  marks &= 0xFFFFFFFFULL;
  marks = (marks | (marks << 16)) & 0x0000FFFF0000FFFFULL;
  marks = (marks | (marks << 8)) & 0x00FF00FF00FF00FFULL;
  marks = (marks | (marks << 4)) & 0x0F0F0F0F0F0F0F0FULL;
  marks = (marks | (marks << 2)) & 0x3333333333333333ULL;
  return (marks | (marks << 1)) & kLowBits;
}

void TPackedTarget::MismatchPositions(const std::vector<std::uint64_t>& pattern, std::int64_t patternLength,
                                      std::int64_t first, std::vector<std::int32_t>& positions) const {
  for (std::int64_t done = 0; done < patternLength; done += 32) {
    for (std::uint64_t differs = Differs(pattern, patternLength, first, done); differs != 0;
         differs &= differs - 1)
      positions.push_back(static_cast<std::int32_t>(done + std::countr_zero(differs) / 2));
  }
}

}  // namespace dnasuite
