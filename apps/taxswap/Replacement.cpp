#include "Replacement.h"

#include <cstring>

#include "NewickNames.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dnasuite {

namespace {
constexpr std::size_t npos = std::string_view::npos;

int Byte(char c) { return static_cast<unsigned char>(c); }
}  // namespace

bool InsideLongerName(int before, std::string_view key, int after) {
  if (key.empty()) return false;
  const bool opensName = IsNameByte(key.front());
  const bool closesName = IsNameByte(key.back());
  if (opensName && before >= 0 && (before == ':' || IsNameByte(static_cast<char>(before)))) return true;
  if (closesName && after >= 0 && IsNameByte(static_cast<char>(after))) return true;
  return opensName && closesName && ((before == '\'') != (after == '\''));
}

std::size_t FindKey(std::string_view text, std::string_view key, std::size_t from) {
  const std::size_t length = key.size();
  if (length == 0 || from > text.size() || text.size() - from < length) return npos;
  const char* data = text.data();
  if (length == 1) {
    const void* hit = std::memchr(data + from, key[0], text.size() - from);
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : npos;
  }
  // Candidates are starts in [from, end).
  const std::size_t end = text.size() - length + 1;
  std::size_t i = from;
#if defined(__SSE2__)
  // Sixteen starts at a time: keep those whose first and last bytes both match, then compare
  // the bytes between. Tree texts repeat the first letter of taxon names everywhere, so
  // filtering on two bytes a key length apart leaves few candidates and runs far faster than a
  // skip-based search with short keys.
  const __m128i first = _mm_set1_epi8(key.front());
  const __m128i last = _mm_set1_epi8(key.back());
  for (; i + 16 <= end; i += 16) {
    const __m128i starts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i ends = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + length - 1));
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(starts, first), _mm_cmpeq_epi8(ends, last))));
    while (mask != 0) {
      const auto bit = static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(data + i + bit + 1, key.data() + 1, length - 2) == 0) return i + bit;
      mask &= mask - 1;
    }
  }
#endif
  return text.find(key, i);
}

std::size_t ReplaceKey(std::string& dndFile, std::string_view key, std::string_view name, std::size_t* inside,
                       TNeighbours neighbours) {
  if (inside != nullptr) *inside = 0;
  std::size_t pos = FindKey(dndFile, key, 0);
  if (pos == npos) return 0;
  const std::size_t length = key.size();
  // A fresh occurrence after a replacement must overlap the inserted name. A name longer than
  // its key can only do that by containing the key or overlapping it at one of its ends, which
  // are the cases where insertions are not searched again; a name equal to its key contains it.
  // Either way one left-to-right pass over the original text gives the result.
  const bool onePass = name.size() > length || name == key;

  // The text is rebuilt into output while scanning: the current text is always output followed
  // by dndFile[consumed..], and no occurrence of the key starts inside output before the point
  // where the next search begins.
  std::string output;
  output.reserve(dndFile.size() + name.size());
  std::string window;
  std::size_t consumed = 0;
  std::size_t hits = 0;
  // The byte at position p of the current text (neighbours beyond its ends).
  const auto byteAt = [&](std::size_t p) {
    if (p < output.size()) return Byte(output[p]);
    const std::size_t inRest = consumed + (p - output.size());
    return inRest < dndFile.size() ? Byte(dndFile[inRest]) : neighbours.After;
  };
  // Counts an occurrence of the key at position p of the current text, before replacing it.
  const auto count = [&](std::size_t p) {
    ++hits;
    if (inside != nullptr &&
        InsideLongerName(p > 0 ? byteAt(p - 1) : neighbours.Before, key, byteAt(p + length)))
      ++*inside;
  };
  while (pos != npos) {
    count(output.size() + (pos - consumed));
    output.append(dndFile, consumed, pos - consumed);
    output.append(name);
    consumed = pos + length;
    if (!onePass) {
      // Occurrences the new name forms with the text around it start at most length - 1 bytes
      // before it; search output from there plus the length - 1 bytes that follow it in dndFile.
      // Any occurrence found this way starts inside output, before everything left in dndFile.
      std::size_t start = output.size() - name.size();
      for (;;) {
        const std::size_t from = start >= length - 1 ? start - (length - 1) : 0;
        window.assign(output, from);
        window.append(dndFile, consumed, length - 1);
        const std::size_t inWindow = window.find(key);
        if (inWindow == npos) break;
        start = from + inWindow;
        count(start);
        if (start + length <= output.size()) {
          output.replace(start, length, name);
        } else {
          consumed += start + length - output.size();
          output.resize(start);
          output.append(name);
        }
      }
    }
    pos = FindKey(dndFile, key, consumed);
  }
  output.append(dndFile, consumed);
  dndFile.swap(output);
  return hits;
}

}  // namespace dnasuite
