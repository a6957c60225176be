// Reading every record of a file for the reader's tests: into strings, or piece by piece.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "seqmodel/SequenceReader.h"

namespace dnasuite::testutil {

struct TRecord {
  std::string Title;
  std::string Sequence;
  bool operator==(const TRecord&) const = default;
};

inline void PrintTo(const TRecord& record, std::ostream* os) {
  *os << '{' << record.Title << " | " << record.Sequence << '}';
}

// Collects the pieces a reader hands over.
class TPieces final : public TBaseSink {
 public:
  void Append(std::string_view bases) override { Text.append(bases); }
  std::string Text;
};

// Every record of the file at path, each with its status, read to the end: into strings, or
// handed over piece by piece (a refused record's pieces dropped).
inline std::vector<std::pair<TRecordStatus, TRecord>> ReadAllOneWay(const std::string& path, std::int64_t maxLength,
                                                             bool pieces) {
  TSequenceReader reader(maxLength);
  EXPECT_TRUE(reader.Open(path)) << reader.Error();
  std::vector<std::pair<TRecordStatus, TRecord>> records;
  for (;;) {
    TRecord record{"(unset)", ""};
    TPieces sink;
    TTextSink text(record.Sequence);
    const TRecordStatus status = reader.Next(record.Title, pieces ? static_cast<TBaseSink&>(sink) : text);
    if (status == TRecordStatus::End) break;
    if (pieces && status != TRecordStatus::TooLong && status != TRecordStatus::OutOfMemory)
      record.Sequence = sink.Text;
    records.emplace_back(status, record);
    if (status == TRecordStatus::ReadError || records.size() > 100) break;
  }
  return records;
}

}  // namespace dnasuite::testutil
