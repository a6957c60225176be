// Counting the records of a target file without reading them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dnasuite {

// The number of records TSequenceReader finds in the file at path (one more than the title
// lines after the first line, up to a Ctrl-Z; 1 for an empty file), in one streaming pass that
// holds nothing but a block: nullopt when the file cannot be opened or read to its end, or is
// FASTQ (*reason then says why: the system's reason, or kFastqReason).
std::optional<std::int64_t> CountRecords(const std::string& path, std::string* reason = nullptr);
// The same, a long plain file counted by up to `threads` threads at once, each a part of it.
std::optional<std::int64_t> CountRecords(const std::string& path, std::string* reason, std::int32_t threads);

}  // namespace dnasuite
