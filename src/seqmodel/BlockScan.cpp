#include "BlockScan.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dnasuite {

namespace {

// How a record's body treats each byte.
enum class TCharKind : std::uint8_t { Plain, Blank, LineEnd, EndOfFile };

struct TLoadTables {
  std::array<TCharKind, 256> Kind{};
  std::array<char, 256> Upper{};
};

constexpr TLoadTables MakeLoadTables() {
  TLoadTables tables;
  for (int c = 0; c < 256; ++c) {
    tables.Kind[c] = TCharKind::Plain;
    tables.Upper[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  }
  tables.Kind[' '] = TCharKind::Blank;
  tables.Kind['\t'] = TCharKind::Blank;
  tables.Kind['\r'] = TCharKind::LineEnd;
  tables.Kind['\n'] = TCharKind::LineEnd;
  tables.Kind[static_cast<unsigned char>(kCtrlZ)] = TCharKind::EndOfFile;
  return tables;
}

constexpr TLoadTables kLoad = MakeLoadTables();
// The byte-by-byte rule of ScanBlock over data[from, to); nullopt when the stretch ends
// without ending the record's body.
std::optional<TScan> ScanBytes(const char* data, std::size_t from, std::size_t to, std::size_t count, bool split,
                               char*& out, std::string& pending) {
  for (std::size_t i = from; i < to; ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    switch (kLoad.Kind[c]) {
      case TCharKind::Plain:
        if (!pending.empty()) {
          out = std::copy(pending.begin(), pending.end(), out);
          pending.clear();
        }
        *out++ = kLoad.Upper[c];
        break;
      case TCharKind::Blank:
        pending.push_back(static_cast<char>(c));
        break;
      case TCharKind::LineEnd:
        if (split && i + 1 < count && data[i + 1] == '>') return TScan{TSequenceReader::TStep::RecordEnd, i + 1};
        break;
      case TCharKind::EndOfFile:
        return TScan{TSequenceReader::TStep::FileEnd, i};
    }
  }
  return std::nullopt;
}

// Copies line[0, count) to out upper-cased when it holds plain characters only; false (out
// then holds nothing meaningful: the caller rewrites it) when it holds a blank, a CR or a
// Ctrl-Z. Sixteen characters a step where the processor has the instructions for it.
bool CopyPlainLine(const char* line, std::size_t count, char* out) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i space = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i ctrlZ = _mm_set1_epi8(kCtrlZ);
  const __m128i lowA = _mm_set1_epi8('a');
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  // c - 'a' < 26 as unsigned bytes, compared signed after flipping the top bit.
  const __m128i lowSpan = _mm_set1_epi8(static_cast<char>(26 ^ 0x80));
  const __m128i caseBit = _mm_set1_epi8(0x20);
  __m128i special = _mm_setzero_si128();
  for (; i + 16 <= count; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
    special = _mm_or_si128(special, _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, space), _mm_cmpeq_epi8(v, tab)),
                                                 _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, ctrlZ))));
    const __m128i lower = _mm_cmplt_epi8(_mm_xor_si128(_mm_sub_epi8(v, lowA), flip), lowSpan);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_sub_epi8(v, _mm_and_si128(lower, caseBit)));
  }
  if (_mm_movemask_epi8(special) != 0) return false;
#endif
  unsigned found = 0;
  for (; i < count; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    found |= static_cast<unsigned>((c == ' ') | (c == '\t') | (c == '\r') | (c == kCtrlZ));
    out[i] = static_cast<char>(c - (static_cast<unsigned char>(c - 'a') < 26 ? 'a' - 'A' : 0));
  }
  return found == 0;
}

}  // namespace

std::size_t FindBodyEnd(const char* data, std::size_t count, bool& atLineStart) {
  const void* ctrlZ = std::memchr(data, kCtrlZ, count);
  const std::size_t limit = ctrlZ ? static_cast<std::size_t>(static_cast<const char*>(ctrlZ) - data) : count;
  std::size_t from = 0;
  while (from < limit) {
    const void* found = std::memchr(data + from, '>', limit - from);
    if (found == nullptr) break;
    const auto at = static_cast<std::size_t>(static_cast<const char*>(found) - data);
    if (at == 0 ? atLineStart : IsLineEnd(data[at - 1])) return at;
    from = at + 1;
  }
  if (limit > 0) atLineStart = IsLineEnd(data[limit - 1]);
  return limit;
}
TScan ScanBlock(const char* data, std::size_t count, bool titleAtStart, bool split, char*& out,
                std::string& pending) {
  if (titleAtStart && count > 0 && data[0] == '>') return {TSequenceReader::TStep::RecordEnd, 0};
  for (std::size_t i = 0; i < count;) {
    const void* lf = std::memchr(data + i, '\n', count - i);
    const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : count;
    // A CR right before the LF is a line end too.
    const std::size_t text = end > i && data[end - 1] == '\r' ? end - 1 : end;
    if (text > i && CopyPlainLine(data + i, text - i, out + pending.size())) {
      // Blanks held back are bases now that a plain character follows them.
      out = std::copy(pending.begin(), pending.end(), out);
      pending.clear();
      out += text - i;
      i = text;
    }
    const std::size_t to = lf ? end + 1 : count;
    if (const std::optional<TScan> scan = ScanBytes(data, i, to, count, split, out, pending)) return *scan;
    i = to;
  }
  return {TSequenceReader::TStep::Continue, count};
}

// The block to read file by: a quarter MB, or less for a smaller file of known size.
std::size_t BlockFor(const TInputFile& file) {
  const std::size_t size = file.SizeHint();
  return size == 0 ? TSequenceReader::kReadBlock
                   : std::clamp<std::size_t>(size + 1, std::size_t{4096}, TSequenceReader::kReadBlock);
}

}  // namespace dnasuite
