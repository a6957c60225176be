// A compressed file decompressed ahead on a thread of its own reads as it does on the caller's
// thread: the same records, statuses and reasons, the same count, the same fault at the same
// place.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/GzipText.h"
#include "common/StartLimit.h"
#include "common/TempDir.h"
#include "ReadRecords.h"
#include "seqmodel/RecordCount.h"
#include "seqmodel/SequenceReader.h"

namespace dnasuite {
namespace {

using testutil::TPieces;
using testutil::TRecord;

// What reading a file gives: every record with its status, the reason of a fault, and whether
// more records were said to follow each one.
struct TReading {
  std::vector<std::pair<TRecordStatus, TRecord>> Records;
  // One entry for each record after which reading went on; a record ending in a fault gets none,
  // so More is then one shorter than Records.
  std::vector<bool> More;
  std::string Error;
  bool operator==(const TReading&) const = default;
};

// Reads the whole file with one reader, read ahead or not, sending each sequence straight into the
// record's text or into a TPieces sink copied over afterwards; a failed Open leaves Records empty
// and holds only the reason.
TReading ReadAll(const std::string& path, bool readAhead, bool pieces, std::int64_t maxLength) {
  TSequenceReader reader(maxLength, true, readAhead);
  TReading reading;
  if (!reader.Open(path)) {
    reading.Error = reader.Error();
    return reading;
  }
  for (;;) {
    // The title starts as "(unset)" so that a status after which Next leaves the title alone still
    // shows up, and must match, in the comparison.
    TRecord record{"(unset)", ""};
    TPieces sink;
    TTextSink text(record.Sequence);
    const TRecordStatus status = reader.Next(record.Title, pieces ? static_cast<TBaseSink&>(sink) : text);
    if (status == TRecordStatus::End) break;
    // For TooLong and OutOfMemory the pieces are not copied, so the record keeps an empty sequence
    // whatever partial pieces reached the sink.
    if (pieces && status != TRecordStatus::TooLong && status != TRecordStatus::OutOfMemory)
      record.Sequence = sink.Text;
    reading.Records.emplace_back(status, record);
    // A read fault or a FASTQ file ends reading here, with its reason taken at once; the last
    // record kept carries the status that stopped it.
    if (status == TRecordStatus::ReadError || status == TRecordStatus::Fastq) {
      reading.Error = reader.Error();
      break;
    }
    reading.More.push_back(reader.MoreRecords());
  }
  return reading;
}

// Records from empty to several read blocks long, with lines of every length.
std::string Database(unsigned seed) {
  std::mt19937 random(seed);
  std::string text;
  // Sixty records; every seventh (r = 0, 7, ..., 56) may hold up to 699999 bases, the rest under
  // 3000, and odd records end their lines with CR LF.
  for (int r = 0; r < 60; ++r) {
    text += ">rec" + std::to_string(r) + " " + std::string(random() % 40, 'x') + "\n";
    const std::size_t length = r % 7 == 0 ? random() % 700000 : random() % 3000;
    const std::size_t line = 1 + random() % 200;
    for (std::size_t i = 0; i < length; ++i) {
      text += "ACGTacgtN"[random() % 9];
      // A break follows every `line` bases; when the length is a multiple of it, the closing
      // newline below makes a blank line.
      if ((i + 1) % line == 0) text += r % 2 ? "\r\n" : "\n";
    }
    text += "\n";
  }
  return text;
}

TEST(CompressedReadAhead, ReadsAndCountsAsTheCallersThreadDoes) {
  // A fixed seed builds the same text on every run, so a failing case can be repeated.
  const std::string database = Database(7);
  const std::string whole = testutil::Gzip(database);
  // Besides the whole file the cases hold two gzip members split at text byte 400000, a file cut
  // at two thirds of its compressed bytes, 4000 filler bytes pushed into the middle of the stream,
  // a one-record FASTQ text and an empty text.
  const struct {
    const char* Label;
    std::string Bytes;
  } cases[] = {
      {"database", whole},
      {"two members", testutil::Gzip(database.substr(0, 400000)) + testutil::Gzip(database.substr(400000))},
      {"cut short", whole.substr(0, whole.size() * 2 / 3)},
      {"damaged", whole.substr(0, whole.size() / 2) + std::string(4000, '\x55') + whole.substr(whole.size() / 2)},
      {"fastq", testutil::Gzip("@r1\nACGT\n+\nIIII\n")},
      {"empty text", testutil::Gzip("")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::string path = testutil::WriteScratchFile(std::string("readahead_") + c.Label, c.Bytes);
    for (const bool pieces : {false, true}) {
      // The 100000 limit lies below the possible length of the long records, so capped reading is
      // compared as well as uncapped.
      for (const std::int64_t maxLength : {kMaxTargetLength, std::int64_t{100000}}) {
        const TReading alone = ReadAll(path, false, pieces, maxLength);
        // Every case must give at least one record or fault before End, so Open must succeed and
        // the check below cannot pass on two empty readings.
        EXPECT_FALSE(alone.Records.empty());
        EXPECT_EQ(ReadAll(path, true, pieces, maxLength), alone) << "pieces " << pieces << ", limit " << maxLength;
      }
    }
    std::string reasonAlone;
    std::string reasonAhead;
    // The file is counted with 1 and with 2 as the last argument; the optional count and the
    // reason text must both agree.
    const std::optional<std::int64_t> alone = CountRecords(path, &reasonAlone, 1);
    EXPECT_EQ(CountRecords(path, &reasonAhead, 2), alone);
    EXPECT_EQ(reasonAhead, reasonAlone);
  }
}

TEST(CompressedReadAhead, ThreadRefusedReadsOnTheCallersThread) {
  const std::string path = testutil::WriteScratchFile("readahead_refused", testutil::Gzip(Database(8)));
  const TReading alone = ReadAll(path, false, true, kMaxTargetLength);
  // `none` is built after the plain read and lives through the read-ahead read and both counts
  // below, which must still give the same results.
  const TStartLimit none(0);
  EXPECT_EQ(ReadAll(path, true, true, kMaxTargetLength), alone);
  EXPECT_EQ(CountRecords(path, nullptr, 2), CountRecords(path, nullptr, 1));
}

}  // namespace
}  // namespace dnasuite
