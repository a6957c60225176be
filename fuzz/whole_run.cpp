// A whole zl5cmdl run in-process on tiny fuzzed targets, probe list and parameters; the results
// file is read back and every reported site checked against the target it lies on.
#include <charconv>
#include <climits>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Program.h"
#include "searchengine/SiteEvaluation.h"
#include "searchengine/StdTypes.h"
#include "seqmodel/DNAClass.h"

using namespace dnasuite;
using dnasuite::fuzz::TFuzzInput;

namespace {

// Mostly bases, sometimes anything a sequence file may hold.
char TargetChar(std::uint8_t b) {
  static constexpr std::string_view kOther = "NnacgtRYX- \t\r\n";
  return b < 200 ? "ACGT"[b % 4] : kOther[b % kOther.size()];
}

// Mostly bases; line ends separate probes; X and E start control entries.
char ProbeChar(std::uint8_t b) {
  static constexpr std::string_view kOther = "\n\n\nNacgtXE \r";
  return b < 200 ? "ACGT"[b % 4] : kOther[b % kOther.size()];
}

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

std::int64_t ToInt(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  FUZZ_CHECK(ec == std::errc() && end == text.data() + text.size(), "not a whole number: [" + text + "]");
  return value;
}

double ToDouble(const std::string& text) {
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  FUZZ_CHECK(ec == std::errc() && end == digits.data() + digits.size(), "not a number: [" + text + "]");
  return value;
}

struct TSettings {
  TStrand Strand;
  TAllowed Allowed;
  bool MostStable;
  bool Original;
  std::int32_t Mismatches;
  double Cutoff;
};

bool Reported(TAllowed allowed, std::int32_t mis, std::int32_t allowedMis) {
  switch (allowed) {
    case TAllowed::ONLYDEFINED:
      return mis == allowedMis;
    case TAllowed::MINOREQUAL:
      return mis <= allowedMis;
    case TAllowed::ALLSITES:
      return true;
    case TAllowed::NONE:
      return false;
  }
  return false;
}

// One probe's record line in a target's block.
void CheckRecord(const std::string& line, const TSettings& settings, const TProbes& probes, TDNAClass& dna,
                 std::int64_t& lastProbe, std::vector<bool>& seenControl) {
  const std::string& target = dna.Sequence();
  FUZZ_CHECK(!line.empty() && line.back() == '\\', "a record ends with its separator: " + line);
  std::vector<std::string> fields = Split(line.substr(0, line.size() - 1), '\\');
  const std::int64_t count = ToInt(fields[0]);
  FUZZ_CHECK(count >= 1, "records without sites are not written: " + line);
  // Put both formats in one shape: probe number, probe, then for each site position,
  // partner strand and free energy.
  std::vector<std::string> sites;
  std::string number;
  std::string probe;
  if (settings.Original) {
    FUZZ_CHECK(fields.size() == 1 + 5 * static_cast<std::size_t>(count), "field count: " + line);
    number = fields[1];
    probe = fields[2];
    for (std::int64_t s = 0; s < count; ++s) {
      const std::size_t at = 1 + 5 * static_cast<std::size_t>(s);
      FUZZ_CHECK(fields[at] == number && fields[at + 1] == probe, "each site repeats the probe: " + line);
      sites.insert(sites.end(), fields.begin() + static_cast<std::ptrdiff_t>(at + 2),
                   fields.begin() + static_cast<std::ptrdiff_t>(at + 5));
    }
  } else {
    FUZZ_CHECK(fields.size() == 3 + 3 * static_cast<std::size_t>(count), "field count: " + line);
    number = fields[1];
    probe = fields[2];
    sites.assign(fields.begin() + 3, fields.end());
  }
  const std::int64_t k = ToInt(number);
  FUZZ_CHECK(k > lastProbe && k < static_cast<std::int64_t>(probes.size()),
             "records in probe order: " + line);
  lastProbe = k;
  FUZZ_CHECK(probe == probes[static_cast<std::size_t>(k)], "the record names its probe: " + line);

  const bool control = probe[0] == 'X' || probe[0] == 'E';
  if (control) {
    FUZZ_CHECK(line == "1\\" + number + "\\" + probe + "\\-1\\" + probe + "\\" +
                           (probe[0] == 'X' ? "-150" : "0") + "\\",
               "control line: " + line);
    seenControl[static_cast<std::size_t>(k)] = true;
    return;
  }
  FUZZ_CHECK(settings.Allowed != TAllowed::NONE, "no site is reported with that filter: " + line);
  FUZZ_CHECK(!settings.MostStable || count == 1, "only the most stable site: " + line);

  const auto length = static_cast<std::int64_t>(probe.size());
  const auto n = static_cast<std::int64_t>(target.size());
  for (std::size_t s = 0; s < sites.size(); s += 3) {
    const std::string& place = sites[s];
    const std::string& partner = sites[s + 1];
    FUZZ_CHECK(place.size() >= 2 && (place.back() == 'd' || place.back() == 'c'), "site position: " + line);
    const bool direct = place.back() == 'd';
    FUZZ_CHECK(settings.Strand == TStrand::TSBOTH || direct == (settings.Strand == TStrand::TSDIRECT),
               "a site on a strand that was not searched: " + line);
    const std::int64_t position = ToInt(place.substr(0, place.size() - 1));
    // The stored bases the site covers, 0-based.
    const std::int64_t first = direct ? position - 1 : n - position - length + 1;
    FUZZ_CHECK(position >= 1 && first >= 0 && first + length <= n,
               "the site lies wholly on its target (length " + std::to_string(n) + "): " + line);
    const std::string bases =
        target.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(length));
    // The strand facing the direct one is its IUPAC complement (R faces Y), read 5'->3'.
    const std::string expected = direct ? dna.GetComplementarySection(first + 1, length) : bases;
    FUZZ_CHECK(partner == expected, "partner strand " + partner + ", target gives " + expected + ": " + line);
    const std::int32_t mis = Compare(probe, partner);
    FUZZ_CHECK(Reported(settings.Allowed, mis, settings.Mismatches),
               std::to_string(mis) + " mismatches do not pass the filter: " + line);
    const double g = ToDouble(sites[s + 2]);
    FUZZ_CHECK(g <= settings.Cutoff + 0.005, "free energy above the cutoff: " + line);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput input(data, size);
  static const char* const kStrands[] = {"direct", "comple", "both"};
  static const char* const kFilters[] = {"allowed", "atmost", "more", "none"};
  static const double kCutoffs[] = {0.0, -5.0, -10.0, -20.0, 5.0, 1e308, -1e308, 100.0};
  TSettings settings{};
  const std::uint8_t strand = input.Byte() % 3;
  settings.Strand = static_cast<TStrand>(strand);
  const std::uint8_t filter = input.Byte() % 4;
  settings.Allowed = static_cast<TAllowed>(filter == 0 ? 0 : filter == 1 ? 1 : filter == 2 ? 2 : 3);
  settings.MostStable = input.Byte() % 2 == 1;
  settings.Original = input.Byte() % 2 == 1;
  const std::uint8_t mis = input.Byte();
  settings.Mismatches = mis == 255 ? INT32_MAX : mis == 254 ? INT32_MIN : mis % 8 - 1;
  settings.Cutoff = kCutoffs[input.Byte() % 8];
  const std::size_t targetCount = 1 + input.Byte() % 3;

  std::vector<std::string> paths;
  std::string list;
  for (std::size_t t = 0; t < targetCount; ++t) {
    std::string text = ">t" + std::to_string(t) + "\n";
    for (const char c : input.Until('\0')) text += TargetChar(static_cast<std::uint8_t>(c));
    paths.push_back(fuzz::WriteScratch("t" + std::to_string(t) + ".fa", text));
    list += paths.back() + "\n";
  }
  std::string probeText;
  for (const char c : input.Rest()) probeText += ProbeChar(static_cast<std::uint8_t>(c));
  const std::string probeFile = fuzz::WriteScratch("probes.txt", probeText);
  const std::string listFile = fuzz::WriteScratch("targets.txt", list);
  const std::string resultsFile = (fuzz::ScratchDir() / "results.txt").string();

  std::ostringstream cutoff;
  cutoff.precision(17);
  cutoff << settings.Cutoff;
  const std::vector<std::string> args = {"-PROBEFILE",      probeFile,
                                         "-TARGETLIST",     listFile,
                                         "-OUTFILE",        resultsFile,
                                         "-MISMATCHES",     std::to_string(settings.Mismatches),
                                         "-GCUTOFF",        cutoff.str(),
                                         "-STRAND",         kStrands[strand],
                                         "-SITESFILTERING", kFilters[filter],
                                         "-SITESAMBIG",     settings.MostStable ? "moststable" : "all",
                                         "-RESULTSFORMAT",  settings.Original ? "original" : "reduced"};
  std::ostringstream out;
  std::ostringstream warnings;  // the "none" filter and negative limits are warned about
  const int status = RunProgram(args, DNASUITE_ENERGY_DIR "/", out, false, warnings);
  FUZZ_CHECK(status == kExitOk, "every file is readable, the run must succeed:\n" + out.str());

  // The probes as the run read them: the non-empty lines.
  TProbes probes;
  {
    std::string line;
    for (const char c : probeText) {
      if (c == '\n' || c == '\r') {
        if (!line.empty()) probes.push_back(line);
        line.clear();
      } else {
        line += c;
      }
    }
    if (!line.empty()) probes.push_back(line);
  }

  const std::string results = fuzz::ReadWhole(resultsFile);
  FUZZ_CHECK(results.size() >= 2 && results.ends_with("\r\n"), "every line ends with CR LF");
  std::vector<std::string> lines = Split(results.substr(0, results.size() - 2), '\n');
  for (std::string& line : lines) {
    if (&line != &lines.back()) {
      FUZZ_CHECK(!line.empty() && line.back() == '\r', "every line ends with CR LF");
      line.pop_back();
    }
  }
  std::size_t at = 0;
  if (settings.Original) {
    FUZZ_CHECK(lines.size() >= 3 && lines[0] == std::to_string(targetCount) &&
                   lines[1] == std::to_string(probes.size()) && lines[2] == probeFile,
               "header of the original format");
    at = 3;
  } else {
    const std::size_t headerLines = settings.Allowed == TAllowed::NONE ? 12 : 13;
    FUZZ_CHECK(lines.size() >= headerLines && lines[0] == std::string(63, '#') &&
                   lines[5] == "# Number of sequences = " + std::to_string(targetCount) &&
                   lines[6] == "# Number of probes = " + std::to_string(probes.size()),
               "header of the reduced format");
    at = headerLines;
  }

  // One block per target, in list order: title, length, path, then the records.
  for (std::size_t t = 0; t < targetCount; ++t) {
    TDNAClass dna;
    FUZZ_CHECK(dna.LoadFromFile(paths[t]), "target readable");
    FUZZ_CHECK(at + 3 <= lines.size(), "block of target " + std::to_string(t) + " missing");
    FUZZ_CHECK(lines[at] == ">t" + std::to_string(t), "title line of target " + std::to_string(t));
    FUZZ_CHECK(lines[at + 1] == std::to_string(dna.Sequence().size()), "length line");
    FUZZ_CHECK(lines[at + 2] == paths[t], "path line");
    at += 3;
    std::int64_t lastProbe = -1;
    std::vector<bool> seenControl(probes.size(), false);
    while (at < lines.size() && !lines[at].starts_with(">t")) {
      CheckRecord(lines[at], settings, probes, dna, lastProbe, seenControl);
      ++at;
    }
    for (std::size_t k = 0; k < probes.size(); ++k) {
      if (probes[k][0] == 'X' || probes[k][0] == 'E')
        FUZZ_CHECK(seenControl[k], "control entry " + std::to_string(k) + " in every block");
    }
  }
  FUZZ_CHECK(at == lines.size(), "nothing after the last block");
  return 0;
}
