// TDNAClass::LoadFromFile on arbitrary bytes: the title, the sequence and its composition.
#include <iostream>
#include <string>

#include "FuzzSupport.h"
#include "seqmodel/DNAClass.h"
#include "textutil/TextInput.h"

using namespace dnasuite;

namespace {

// What a sequence file of these (uncompressed) bytes holds, worked out from the file
// format: the title runs to the first CR, LF or Ctrl-Z; the sequence is the rest up to a
// Ctrl-Z, line ends dropped, letters upper-cased, trailing spaces and tabs dropped.
// A UTF-8 byte-order mark at the start is no part of the title.
void Expected(const std::string& bytes, std::string& title, std::string& sequence) {
  const std::string text = bytes.substr(0, bytes.find('\x1a'));
  const std::size_t titleEnd = text.find_first_of("\r\n");
  title = text.substr(0, titleEnd);
  if (title.starts_with(kUtf8ByteOrderMark)) title.erase(0, kUtf8ByteOrderMark.size());
  sequence.clear();
  if (titleEnd == std::string::npos) return;
  for (std::size_t i = titleEnd + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') continue;
    sequence += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  sequence.erase(sequence.find_last_not_of(" \t") + 1);
}

// Whether these (uncompressed) bytes are FASTQ, which is refused: the first line, after a
// byte-order mark, begins with "@" and the third with "+" (lines end at LF, CR or CR LF).
bool IsFastq(const std::string& bytes) {
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  if (text.starts_with(kUtf8ByteOrderMark)) text.erase(0, kUtf8ByteOrderMark.size());
  if (!text.starts_with('@')) return false;
  std::size_t at = 0;
  for (int line = 1; line < 3; ++line) {
    at = text.find_first_of("\r\n", at);
    if (at == std::string::npos) return false;
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
    ++at;
  }
  return at < text.size() && text[at] == '+';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::WriteScratch("target.fa", bytes);

  TDNAClass dna;
  const bool ok = dna.LoadFromFile(path, std::cout);
  if (fuzz::IsGzip(bytes)) {
    // Compressed data is either read or refused (damaged data); what a refused file leaves
    // is not defined beyond the message.
    if (!ok) return 0;
  } else if (IsFastq(bytes)) {
    FUZZ_CHECK(!ok, "a FASTQ file is refused");
    return 0;
  } else {
    FUZZ_CHECK(ok, "a readable file loads");
    std::string title;
    std::string sequence;
    Expected(bytes, title, sequence);
    FUZZ_CHECK(dna.Name() == title, "title: [" + dna.Name() + "] expected [" + title + "]");
    FUZZ_CHECK(dna.Sequence() == sequence, "sequence: [" + dna.Sequence() + "] expected [" + sequence + "]");
  }
  FUZZ_CHECK(dna.FileName() == path, "the file name is kept");
  const std::int64_t length = dna.GetDNALength();
  FUZZ_CHECK(length == static_cast<std::int64_t>(dna.Sequence().size()), "length of the sequence");

  // Composition: every character is counted once, in exactly one class.
  const std::int64_t a = dna.GetAContent();
  const std::int64_t c = dna.GetCContent();
  const std::int64_t g = dna.GetGContent();
  const std::int64_t t = dna.GetTContent();
  FUZZ_CHECK(a + c + g + t + dna.GetOtherBases() == length, "composition adds up to the length");
  FUZZ_CHECK(dna.GetGCContent() == g + c && dna.GetATContent() == a + t, "GC and AT contents");

  // The whole sequence as a section, and its reverse complement read back twice.
  if (length > 0) {
    FUZZ_CHECK(dna.GetSection(1, length) == dna.Sequence(), "the whole section is the sequence");
    const std::string complement = dna.GetComplementarySection(1, length);
    FUZZ_CHECK(complement.size() == dna.Sequence().size(), "complement of the same length");
    TDNAClass twice;
    twice.SetSequence(complement);
    const std::string back = twice.GetComplementarySection(1, length);
    for (std::size_t i = 0; i < back.size(); ++i) {
      // Characters without a complement become X; every other one comes back as it was.
      if (complement[complement.size() - 1 - i] != 'X')
        FUZZ_CHECK(back[i] == dna.Sequence()[i], "complementing twice gives the sequence back");
    }
  }

  // A second load appends the second file's sequence after the first.
  const std::string first = dna.Sequence();
  FUZZ_CHECK(dna.LoadFromFile(path, std::cout) == ok, "loading again gives the same result");
  FUZZ_CHECK(dna.Sequence() == first + first, "a second load appends");
  return 0;
}
