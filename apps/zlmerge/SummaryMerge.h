// The rows of zl5cmdl's summary format (one row per probe) merged across the target parts of
// a run: the row the whole run would have written for each probe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite {

// True when header, a results file's header, is the summary format's: one line of column
// names beginning with probe_index, probe_name, probe, sites and targets.
bool IsSummaryHeader(std::string_view header);

// A row that does not merge; Part() is the place, in the rows given, of the row at fault.
class TSummaryRowError : public std::runtime_error {
 public:
  TSummaryRowError(std::size_t part, const std::string& message) : std::runtime_error(message), FPart(part) {}
  std::size_t Part() const { return FPart; }

 private:
  std::size_t FPart;
};

// Merges one probe's rows, one from each target part in target order, as the run that searched
// every target would have written the row: the site, target and mismatch counts summed; the
// most stable site that of the lowest best_dG (the earlier part among equals); second_dG the
// lowest free energy among the other parts' best_dG and every part's second_dG, the most
// stable site's own excluded (the earliest among equals, a part's best_dG before its
// second_dG), which is the lowest among the other sites of the whole run. The free energies
// compare as the numbers written.
class TSummaryMerge {
 public:
  // header is the parts' header (IsSummaryHeader), which fixes the columns.
  explicit TSummaryMerge(std::string_view header);

  std::size_t Columns() const { return FColumns; }

  // The merged row of probe (0-based) into merged (without a line end). Throws
  // TSummaryRowError for a row with another number of columns, another probe, a count or a
  // free energy that is not one, or rows of the probe that differ where they must agree.
  void Merge(std::span<const std::string_view> rows, std::int64_t probe, std::string& merged);

 private:
  std::size_t FColumns = 0;
  std::vector<std::vector<std::string_view>> FFields;  // each row's columns, reused
};

}  // namespace dnasuite
