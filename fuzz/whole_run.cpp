// Whole zl5cmdl runs in-process on tiny fuzzed target files (one or more records each), probe
// file and settings. A reference run (one thread, the whole run) is read back in its format
// and every reported site checked against the target record it lies on; a second run with
// other threads, a part of the probes and of the targets and possibly another format must
// report exactly the reference's sites of that part, byte for byte in the same format; the
// block index of either is checked against its results file. Every parameter of the
// program's table is set by these runs: a new one stops the fuzzer at start until it is
// modelled here.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "InputLists.h"
#include "ParameterTable.h"
#include "Program.h"
#include "searchengine/StdTypes.h"
#include "seqmodel/DNAClass.h"

using namespace dnasuite;
using dnasuite::fuzz::TFuzzInput;

namespace {

// Mostly bases, sometimes anything a sequence file may hold; ">" after a line end starts a
// record.
char TargetChar(std::uint8_t b) {
  static constexpr std::string_view kOther = "NnacgtRYX- \t\r\n>\n";
  return b < 200 ? "ACGT"[b % 4] : kOther[b % kOther.size()];
}

// Mostly bases; line ends separate probes; X and E start control entries; ">" first makes a
// FASTA file; blanks, tabs, backslashes and control characters may be refused.
char ProbeChar(std::uint8_t b) {
  static constexpr std::string_view kOther = "\n\n\nNacgtXE \r\t\\>\x01";
  return b < 200 ? "ACGT"[b % 4] : kOther[b % kOther.size()];
}

enum class TFormat { Reduced, Original, Table };
constexpr const char* kFormatWords[] = {"reduced", "original", "table"};

// The first line of the table format, as documented.
constexpr std::string_view kTableColumns =
    "target_index\ttarget\tprobe_index\tprobe_name\tprobe\tstrand\tstart\tend\tsite\tmismatches\t"
    "mismatch_positions\tdG\tdH\tdS\tTm";

std::int64_t ToInt(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  FUZZ_CHECK(ec == std::errc() && end == text.data() + text.size() && !text.starts_with('+'),
             "not a whole number: [" + std::string(text) + "]");
  return value;
}

// A number with a point and two decimals ("-0.75", "12.00").
double ToTwoDecimals(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const bool shape =
      point != std::string_view::npos && text.size() == point + 3 &&
      whole.find_first_not_of("0123456789", whole.starts_with('-') ? 1 : 0) == std::string_view::npos &&
      whole.size() > (whole.starts_with('-') ? 1u : 0u) &&
      text.find_first_not_of("0123456789", point + 1) == std::string_view::npos;
  FUZZ_CHECK(shape, "not a number with two decimals: [" + std::string(text) + "]");
  double value = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Reads a line field by field.
struct TCursor {
  std::string_view Rest;
  bool Literal(std::string_view text) {
    if (!Rest.starts_with(text)) return false;
    Rest.remove_prefix(text.size());
    return true;
  }
  std::optional<std::string_view> Until(char separator) {
    const std::size_t end = Rest.find(separator);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view piece = Rest.substr(0, end);
    Rest.remove_prefix(end + 1);
    return piece;
  }
  std::optional<std::string_view> Take(std::size_t count) {
    if (Rest.size() < count) return std::nullopt;
    const std::string_view piece = Rest.substr(0, count);
    Rest.remove_prefix(count);
    return piece;
  }
};

// A half-open run [First, End) of 0-based item numbers.
struct TRange {
  std::int64_t First = 0;
  std::int64_t End = 0;
  bool Contains(std::int64_t item) const { return item >= First && item < End; }
};

struct TPart {
  std::int64_t Number = 1;
  std::int64_t Count = 1;
  // Part n of c of total items, in sizes that differ by at most one.
  TRange Of(std::int64_t total) const { return {(Number - 1) * total / Count, Number * total / Count}; }
  std::string Text() const { return std::to_string(Number) + "/" + std::to_string(Count); }
};

// One target record as the documented format makes it: its title line kept as read, its
// sequence the lines after it joined, upper-cased, with blanks and tabs at its end dropped.
struct TTarget {
  std::string Title;
  std::string Sequence;
  std::string Path;
  mutable TDNAClass Dna;  // the sequence, for its complementary strand
};

// The records of a target file: the first line is the first title whatever it begins with;
// every later line that begins with ">" opens the next record.
void AddRecords(std::string_view text, const std::string& path, std::vector<TTarget>& targets) {
  text = text.substr(0, text.find('\x1a'));
  bool first = true;
  while (!text.empty() || first) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos                                         ? text.size()
                       : text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2
                                                                                             : end + 1);
    if (first || line.starts_with('>')) {
      targets.push_back(TTarget{std::string(line), {}, path, {}});
      first = false;
      continue;
    }
    for (const char c : line)
      targets.back().Sequence += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (std::size_t t = targets.size(); t-- > 0 && targets[t].Path == path;) {
    std::string& sequence = targets[t].Sequence;
    sequence.erase(sequence.find_last_not_of(" \t") + 1);
    targets[t].Dna.SetSequence(sequence);
  }
}

// The first word of a title after its ">", or "." when it has none.
std::string TitleWord(std::string_view title) {
  if (title.starts_with('>')) title.remove_prefix(1);
  const std::size_t begin = title.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return ".";
  return std::string(title.substr(begin, title.find_first_of(" \t", begin) - begin));
}

bool WatsonCrick(char probe, char partner) {
  return (probe == 'A' && partner == 'T') || (probe == 'T' && partner == 'A') ||
         (probe == 'C' && partner == 'G') || (probe == 'G' && partner == 'C');
}

// The mismatches the filter counts: the probe letters that pair with nothing facing them, or
// every letter when either strand holds an X.
std::int32_t Mismatches(std::string_view probe, std::string_view partner) {
  if (probe.find('X') != std::string_view::npos || partner.find('X') != std::string_view::npos)
    return static_cast<std::int32_t>(probe.size());
  std::int32_t count = 0;
  for (std::size_t i = 0; i < probe.size(); ++i)
    count += WatsonCrick(probe[i], partner[probe.size() - 1 - i]) ? 0 : 1;
  return count;
}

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

// Initiation and symmetry terms of the melting temperature, read from the energy file.
struct TInit {
  double H = 0.0;
  double S = 0.0;
};
struct TInitTerms {
  TInit GC, AT, SM;
};

const TInitTerms& InitTerms() {
  static const TInitTerms terms = [] {
    TInitTerms t;
    const std::string text = fuzz::ReadWhole(DNASUITE_ENERGY_DIR "/InitialVal.thm");
    std::istringstream lines(text);
    std::string line;
    int found = 0;
    while (std::getline(lines, line)) {
      TInit* row = line.starts_with(">GC\t")   ? &t.GC
                   : line.starts_with(">AT\t") ? &t.AT
                   : line.starts_with(">SM\t") ? &t.SM
                                               : nullptr;
      if (row == nullptr) continue;
      char* end = nullptr;
      row->H = std::strtod(line.c_str() + 4, &end);
      row->S = std::strtod(end, nullptr);
      ++found;
    }
    FUZZ_CHECK(found == 3, "the initiation file gives GC, AT and SM");
    return t;
  }();
  return terms;
}

// The settings of both runs.
struct TSettings {
  TStrand Strand;
  TAllowed Allowed;
  bool MostStable;
  std::int32_t Mismatches;
  double Cutoff;
  std::string CutoffText;
  std::string Na;
  std::string Conc;
};

// What one run is asked on top of the shared settings.
struct TRunChoice {
  TFormat Format = TFormat::Reduced;
  std::int32_t Threads = 1;
  TPart ProbePart;
  TPart TargetPart;
  bool Index = false;
  bool operator==(const TRunChoice& o) const {
    return Format == o.Format && Threads == o.Threads && ProbePart.Number == o.ProbePart.Number &&
           ProbePart.Count == o.ProbePart.Count && TargetPart.Number == o.TargetPart.Number &&
           TargetPart.Count == o.TargetPart.Count && Index == o.Index;
  }
};

// The parameters the runs set, and so model: every one of the program's table.
constexpr std::string_view kModelled[] = {"PROBEFILE",     "TARGETLIST",  "OUTFILE",        "GCUTOFF",
                                          "MISMATCHES",    "STRAND",      "SITESFILTERING", "SITESAMBIG",
                                          "RESULTSFORMAT", "NA",          "CONC",           "THREADS",
                                          "PROBESHARD",    "TARGETSHARD", "INDEXFILE"};

// What is known of the run's inputs.
struct TContext {
  TSettings Settings;
  std::string ProbeFile;
  TProbes Probes;
  std::vector<std::string> Names;  // FASTA probe names, else empty
  std::vector<TTarget> Targets;    // in run order; target number t is Targets[t - 1]
};

struct TSite {
  std::int64_t Position = 0;
  char Strand = 'd';
  std::string Partner;
  std::string G;  // as written, without the blanks that align it
  bool operator==(const TSite&) const = default;
};

// One line of a results file and what it belongs to.
struct TLine {
  enum TKind { Header, TargetLine, Record } Kind = Header;
  std::int64_t Target = 0;  // 1-based
  std::int64_t Probe = -1;
  std::uint64_t Offset = 0;
  std::string_view Bytes;  // with its line end
};

// A results file read back: its lines and the probes' records, control lines aside.
struct TParsed {
  std::vector<TLine> Lines;
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<TSite>> Sites;
  std::set<std::pair<std::int64_t, std::int64_t>> Controls;
  std::uint64_t HeaderEnd = 0;
};

bool IsControl(std::string_view probe) { return probe.starts_with('X') || probe.starts_with('E'); }

std::string Fixed3(double value) {
  std::vector<char> text(400);
  std::snprintf(text.data(), text.size(), "%.3f", value);
  return text.data();
}

std::vector<std::string> ExpectedHeader(const TContext& c, TFormat format) {
  const std::string targets = std::to_string(c.Targets.size());
  const std::string probes = std::to_string(c.Probes.size());
  if (format == TFormat::Table) return {std::string(kTableColumns)};
  if (format == TFormat::Original) return {targets, probes, c.ProbeFile};
  const TSettings& s = c.Settings;
  const std::string m = std::to_string(s.Mismatches);
  std::vector<std::string> header = {
      "# Number of sequences = " + targets,
      "# Number of probes = " + probes,
      "# Probe file = " + c.ProbeFile,
      "# Number of mismatches = " + m,
      "# Free energy cutoff (kcal/mol) = " + Fixed3(s.Cutoff),
      std::string("# Strand = ") + (s.Strand == TStrand::TSDIRECT          ? "direct"
                                    : s.Strand == TStrand::TSCOMPLEMENTARY ? "complementary"
                                                                           : "both")};
  if (s.Allowed == TAllowed::ONLYDEFINED)
    header.push_back("# Mismatches = only results with " + m + " mismatches");
  if (s.Allowed == TAllowed::MINOREQUAL)
    header.push_back("# Mismatches = only results with " + m + " mismatches or less");
  if (s.Allowed == TAllowed::ALLSITES)
    header.push_back("# Mismatches = can be results with more than " + m + " if hit and word rules are true");
  header.push_back(std::string("# Displayed sites per probe = ") +
                   (s.MostStable ? " Only the most stable" : " All"));
  return header;
}

// The checks every site shares: on a searched strand, wholly on its target, facing the
// target's bases, passing the mismatch filter and the cutoff. Returns the first stored base.
std::int64_t CheckSite(const TContext& c, const TTarget& target, const std::string& probe, const TSite& site,
                       std::string_view where) {
  const TSettings& s = c.Settings;
  const std::string context = ": " + std::string(where);
  const bool direct = site.Strand == 'd';
  FUZZ_CHECK(s.Strand == TStrand::TSBOTH || direct == (s.Strand == TStrand::TSDIRECT),
             "a site on a strand that was not searched" + context);
  const auto length = static_cast<std::int64_t>(probe.size());
  const auto n = static_cast<std::int64_t>(target.Sequence.size());
  const std::int64_t first = direct ? site.Position - 1 : n - site.Position - length + 1;
  FUZZ_CHECK(site.Position >= 1 && first >= 0 && first + length <= n,
             "the site lies wholly on its target (length " + std::to_string(n) + ")" + context);
  // The strand facing the direct one is its IUPAC complement (R faces Y), read 5'->3'.
  const std::string expected =
      direct ? target.Dna.GetComplementarySection(first + 1, length)
             : target.Sequence.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(length));
  FUZZ_CHECK(site.Partner == expected,
             "partner strand " + site.Partner + ", target gives " + expected + context);
  const std::int32_t mis = Mismatches(probe, site.Partner);
  FUZZ_CHECK(Reported(s.Allowed, mis, s.Mismatches),
             std::to_string(mis) + " mismatches do not pass the filter" + context);
  FUZZ_CHECK(ToTwoDecimals(site.G) <= s.Cutoff + 0.005, "free energy above the cutoff" + context);
  return first;
}

// The melting temperature of a table row against its documented formula, from the row's
// own enthalpy and entropy (written with two decimals, whose rounding the tolerance covers).
void CheckTm(const TContext& c, const std::string& probe, const std::string& partner, double dH, double dS,
             std::string_view tm, std::string_view where) {
  const TInitTerms& init = InitTerms();
  const auto isGC = [](char b) { return b == 'G' || b == 'C'; };
  const int gcEnds = (isGC(probe.front()) ? 1 : 0) + (isGC(probe.back()) ? 1 : 0);
  double h = dH + gcEnds * init.GC.H + (2 - gcEnds) * init.AT.H;
  double s = dS + gcEnds * init.GC.S + (2 - gcEnds) * init.AT.S;
  double conc = std::strtod(c.Settings.Conc.c_str(), nullptr) / 4;
  if (probe == partner) {  // a self-complementary duplex
    h += init.SM.H;
    s += init.SM.S;
    conc *= 4;
  }
  const double na = std::strtod(c.Settings.Na.c_str(), nullptr);
  const double d = s + 0.368 * static_cast<double>(probe.size()) * std::log(na) + 1.987 * std::log(conc);
  const double kelvin = h * 1000.0 / d;
  // dH and dS are each within 0.005 of the values used; Tm is written to 0.005.
  const double slack = std::fabs(d) > 0.1 ? 1.5 * (5.0 + 0.005 * std::fabs(kelvin)) / std::fabs(d) + 0.006 +
                                                1e-9 * std::fabs(kelvin)
                                          : INFINITY;
  if (tm == ".") {
    // No number: none exists (a zero denominator) or it has no physical meaning (at or
    // below absolute zero, or a duplex that gives out heat on melting).
    FUZZ_CHECK(!std::isfinite(slack) || kelvin <= slack || h >= -0.01,
               "Tm missing, formula gives " + std::to_string(kelvin - 273.15) + ": " + std::string(where));
    return;
  }
  const double written = ToTwoDecimals(tm);
  FUZZ_CHECK(!std::isfinite(slack) || std::fabs(written - (kelvin - 273.15)) <= slack,
             "Tm " + std::string(tm) + ", formula gives " + std::to_string(kelvin - 273.15) + ": " +
                 std::string(where));
}

// A record line of the reduced or original format (control lines included) of target t.
void ParseRecord(const TContext& c, TFormat format, std::int64_t t, std::string_view line, TLine& info,
                 TParsed& parsed) {
  const std::string where(line);
  TCursor cursor{line};
  const auto count = cursor.Until('\\');
  const auto number = cursor.Until('\\');
  FUZZ_CHECK(count && number, "a record starts with its count and probe number: " + where);
  const std::int64_t sites = ToInt(*count);
  const std::int64_t k = ToInt(*number);
  FUZZ_CHECK(k >= 0 && k < static_cast<std::int64_t>(c.Probes.size()), "probe number out of range: " + where);
  info.Kind = TLine::Record;
  info.Probe = k;
  const std::string& probe = c.Probes[static_cast<std::size_t>(k)];
  if (IsControl(probe)) {
    FUZZ_CHECK(line == "1\\" + std::string(*number) + "\\" + probe + "\\-1\\" + probe + "\\" +
                           (probe[0] == 'X' ? "-150" : "0") + "\\",
               "control line: " + where);
    parsed.Controls.insert({t, k});
    return;
  }
  FUZZ_CHECK(sites >= 1, "records without sites are not written: " + where);
  FUZZ_CHECK(c.Settings.Allowed != TAllowed::NONE, "no site is reported with that filter: " + where);
  FUZZ_CHECK(!c.Settings.MostStable || sites == 1, "only the most stable site: " + where);
  const TTarget& target = c.Targets[static_cast<std::size_t>(t - 1)];
  std::vector<TSite>& list = parsed.Sites[{t, k}];
  FUZZ_CHECK(list.empty(), "one record per probe and target: " + where);
  // The reduced format names the probe once; the original one before each site, the probe
  // number included after the first.
  if (format == TFormat::Reduced)
    FUZZ_CHECK(cursor.Literal(probe + "\\"), "the record names its probe: " + where);
  for (std::int64_t s = 0; s < sites; ++s) {
    if (format == TFormat::Original)
      FUZZ_CHECK(cursor.Literal((s == 0 ? std::string() : std::string(*number) + "\\") + probe + "\\"),
                 "each site repeats the probe: " + where);
    TSite site;
    const auto place = cursor.Until('\\');
    FUZZ_CHECK(place && place->size() >= 2 && (place->back() == 'd' || place->back() == 'c'),
               "site position: " + where);
    site.Strand = place->back();
    site.Position = ToInt(place->substr(0, place->size() - 1));
    const auto partner = cursor.Take(probe.size());
    FUZZ_CHECK(partner && cursor.Literal("\\"), "partner strand as long as the probe: " + where);
    site.Partner = *partner;
    const auto g = cursor.Until('\\');
    FUZZ_CHECK(g && g->size() >= 5 && g->find_first_not_of(' ') != std::string_view::npos,
               "free energy in at least five columns: " + where);
    site.G = g->substr(g->find_first_not_of(' '));
    FUZZ_CHECK(g->size() == 5 || site.G.size() == g->size(), "blanks only to fill five columns: " + where);
    CheckSite(c, target, probe, site, where);
    list.push_back(site);
  }
  FUZZ_CHECK(cursor.Rest.empty(), "nothing after the last site: " + where);
}

// A row of the table format.
void ParseRow(const TContext& c, std::string_view line, TLine& info, TParsed& parsed) {
  const std::string where(line);
  TCursor cursor{line};
  const auto t = cursor.Until('\t');
  const auto name = cursor.Until('\t');
  const auto number = cursor.Until('\t');
  const auto probeName = cursor.Until('\t');
  FUZZ_CHECK(t && name && number && probeName, "a row starts with target and probe: " + where);
  info.Kind = TLine::Record;
  info.Target = ToInt(*t);
  info.Probe = ToInt(*number);
  FUZZ_CHECK(info.Target >= 1 && info.Target <= static_cast<std::int64_t>(c.Targets.size()) &&
                 info.Probe >= 0 && info.Probe < static_cast<std::int64_t>(c.Probes.size()),
             "target or probe number out of range: " + where);
  const TTarget& target = c.Targets[static_cast<std::size_t>(info.Target - 1)];
  const auto k = static_cast<std::size_t>(info.Probe);
  const std::string& probe = c.Probes[k];
  FUZZ_CHECK(*name == TitleWord(target.Title), "the target's first title word: " + where);
  FUZZ_CHECK(*probeName == (k < c.Names.size() && !c.Names[k].empty() ? c.Names[k] : "."),
             "the probe's name: " + where);
  FUZZ_CHECK(!IsControl(probe), "control probes give no row: " + where);
  FUZZ_CHECK(c.Settings.Allowed != TAllowed::NONE, "no site is reported with that filter: " + where);
  FUZZ_CHECK(cursor.Literal(probe + "\t"), "the row names its probe: " + where);
  TSite site;
  const auto strand = cursor.Until('\t');
  const auto start = cursor.Until('\t');
  const auto end = cursor.Until('\t');
  FUZZ_CHECK(strand && (*strand == "d" || *strand == "c") && start && end, "strand, start and end: " + where);
  site.Strand = (*strand)[0];
  const auto length = static_cast<std::int64_t>(probe.size());
  const auto n = static_cast<std::int64_t>(target.Sequence.size());
  // A complementary site's position counts from the far end of the target.
  site.Position = site.Strand == 'd' ? ToInt(*start) : n - ToInt(*start) - length + 2;
  const auto partner = cursor.Take(probe.size());
  FUZZ_CHECK(partner && cursor.Literal("\t"), "site as long as the probe: " + where);
  site.Partner = *partner;
  const auto mismatches = cursor.Until('\t');
  const auto positions = cursor.Until('\t');
  const auto g = cursor.Until('\t');
  const auto dH = cursor.Until('\t');
  const auto dS = cursor.Until('\t');
  FUZZ_CHECK(mismatches && positions && g && dH && dS && cursor.Rest.find('\t') == std::string_view::npos,
             "fifteen columns: " + where);
  site.G = *g;
  const std::int64_t first = CheckSite(c, target, probe, site, where);
  FUZZ_CHECK(ToInt(*start) == first + 1 && ToInt(*end) == first + length, "start and end: " + where);
  FUZZ_CHECK(ToInt(*mismatches) == Mismatches(probe, site.Partner), "mismatches: " + where);
  std::string unpaired;
  for (std::size_t i = 0; i < probe.size(); ++i) {
    if (WatsonCrick(probe[i], site.Partner[probe.size() - 1 - i])) continue;
    unpaired += (unpaired.empty() ? "" : ",") + std::to_string(i + 1);
  }
  FUZZ_CHECK(*positions == (unpaired.empty() ? "." : unpaired), "mismatch positions: " + where);
  CheckTm(c, probe, site.Partner, ToTwoDecimals(*dH), ToTwoDecimals(*dS), cursor.Rest, where);
  std::vector<TSite>& list = parsed.Sites[{info.Target, info.Probe}];
  FUZZ_CHECK(!c.Settings.MostStable || list.empty(), "only the most stable site: " + where);
  list.push_back(site);
}

// Reads a results file back in format, checks it against the inputs, and returns it. probes
// and targets are the part the run searched (0-based ranges over the whole run).
TParsed ReadResults(const std::string& bytes, TFormat format, const TContext& c, TRange probes,
                    TRange targets) {
  TParsed parsed;
  const std::string_view lineEnd = format == TFormat::Table ? "\n" : "\r\n";
  FUZZ_CHECK(bytes.ends_with(lineEnd), "the file ends with a line end");
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\n', at) + 1;
    const std::string_view whole = std::string_view(bytes).substr(at, end - at);
    FUZZ_CHECK(whole.ends_with(lineEnd) &&
                   whole.substr(0, whole.size() - lineEnd.size()).find('\r') == std::string_view::npos,
               "every line ends with " + std::string(format == TFormat::Table ? "LF" : "CR LF"));
    parsed.Lines.push_back(TLine{TLine::Header, 0, -1, at, whole});
    at = end;
  }
  const auto text = [&](std::size_t i) {
    return parsed.Lines[i].Bytes.substr(0, parsed.Lines[i].Bytes.size() - lineEnd.size());
  };

  // The header.
  std::size_t i = 0;
  if (format == TFormat::Reduced) {
    FUZZ_CHECK(parsed.Lines.size() >= 5 && text(0) == std::string(63, '#') && text(4) == std::string(63, '#'),
               "the box of the reduced header");
    for (i = 1; i < 4; ++i)
      FUZZ_CHECK(text(i).size() == 63 && text(i).starts_with('#') && text(i).ends_with('#'), "a box line");
    i = 5;
  }
  for (const std::string& expected : ExpectedHeader(c, format)) {
    FUZZ_CHECK(i < parsed.Lines.size() && text(i) == expected,
               "header line " + std::to_string(i) + ": expected [" + expected + "]");
    ++i;
  }
  parsed.HeaderEnd = i < parsed.Lines.size() ? parsed.Lines[i].Offset : bytes.size();

  std::int64_t lastTarget = 0;
  std::int64_t lastProbe = -1;
  if (format == TFormat::Table) {
    for (; i < parsed.Lines.size(); ++i) {
      TLine& line = parsed.Lines[i];
      ParseRow(c, text(i), line, parsed);
      FUZZ_CHECK(targets.Contains(line.Target - 1) && probes.Contains(line.Probe),
                 "a row outside the run's part: " + std::string(text(i)));
      FUZZ_CHECK(line.Target > lastTarget || (line.Target == lastTarget && line.Probe >= lastProbe),
                 "rows in target and probe order: " + std::string(text(i)));
      lastTarget = line.Target;
      lastProbe = line.Probe;
    }
    return parsed;
  }
  // One block per target of the part, in run order: title, length, path, then the records.
  for (std::int64_t t = targets.First + 1; t <= targets.End; ++t) {
    const TTarget& target = c.Targets[static_cast<std::size_t>(t - 1)];
    const std::string block = "block of target " + std::to_string(t);
    FUZZ_CHECK(i + 3 <= parsed.Lines.size(), block + " missing");
    FUZZ_CHECK(text(i) == target.Title, block + ": title line [" + std::string(text(i)) + "]");
    FUZZ_CHECK(text(i + 1) == std::to_string(target.Sequence.size()), block + ": length line");
    FUZZ_CHECK(text(i + 2) == target.Path, block + ": path line");
    for (std::size_t j = i; j < i + 3; ++j) {
      parsed.Lines[j].Kind = TLine::TargetLine;
      parsed.Lines[j].Target = t;
    }
    i += 3;
    lastProbe = -1;
    // Record lines begin with a count, title lines with ">".
    for (; i < parsed.Lines.size() && !text(i).starts_with('>'); ++i) {
      TLine& line = parsed.Lines[i];
      line.Target = t;
      ParseRecord(c, format, t, text(i), line, parsed);
      FUZZ_CHECK(line.Probe > lastProbe && probes.Contains(line.Probe),
                 "records of the part's probes, in probe order: " + std::string(text(i)));
      lastProbe = line.Probe;
    }
    for (std::int64_t k = probes.First; k < probes.End; ++k)
      if (IsControl(c.Probes[static_cast<std::size_t>(k)]))
        FUZZ_CHECK(parsed.Controls.contains({t, k}), "control entry " + std::to_string(k) + " in " + block);
  }
  FUZZ_CHECK(i == parsed.Lines.size(), "nothing after the last block");
  return parsed;
}

// The block index written beside a results file, against that file.
void CheckIndex(const std::string& index, const std::string& bytes, const TParsed& parsed, const TContext& c,
                TFormat format, const TRunChoice& run) {
  const TRange targets = run.TargetPart.Of(static_cast<std::int64_t>(c.Targets.size()));
  std::string expected = "zl5cmdl shard index 1\n";
  expected += "probes " + std::to_string(c.Probes.size()) + " part " + std::to_string(run.ProbePart.Number) +
              " " + std::to_string(run.ProbePart.Count) + "\n";
  expected += "targets " + std::to_string(c.Targets.size()) + " part " +
              std::to_string(run.TargetPart.Number) + " " + std::to_string(run.TargetPart.Count) + "\n";
  expected += "header " + std::to_string(parsed.HeaderEnd) + "\n";
  // Each target's lines and records: the lines that belong to it, or (a table target
  // without rows) an empty span where its rows would be.
  std::uint64_t at = parsed.HeaderEnd;
  std::size_t line = 0;
  while (line < parsed.Lines.size() && parsed.Lines[line].Kind == TLine::Header) ++line;
  for (std::int64_t t = targets.First + 1; t <= targets.End; ++t) {
    const std::uint64_t start = at;
    while (line < parsed.Lines.size() && parsed.Lines[line].Target == t &&
           parsed.Lines[line].Kind == TLine::TargetLine)
      at += parsed.Lines[line++].Bytes.size();
    const std::uint64_t records = at;
    while (line < parsed.Lines.size() && parsed.Lines[line].Target == t)
      at += parsed.Lines[line++].Bytes.size();
    FUZZ_CHECK(format == TFormat::Table || records > start, "every block has its target lines");
    expected += "target " + std::to_string(t) + " " + std::to_string(start) + " " + std::to_string(records) +
                " " + std::to_string(at) + "\n";
  }
  FUZZ_CHECK(line == parsed.Lines.size() && at == bytes.size(), "the blocks cover the file");
  expected += "end " + std::to_string(bytes.size()) + "\n";
  FUZZ_CHECK(index == expected, "block index:\n" + index + "expected:\n" + expected);
}

// A probe the reader may refuse: a blank, tab, backslash or control character in the file
// other than a line end.
bool Refusable(std::string_view probeText) {
  for (const char c : probeText)
    if (c == ' ' || c == '\t' || c == '\\' ||
        (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\r') || c == 0x7f)
      return true;
  return false;
}

TPart ChoosePart(std::uint8_t b) {
  static constexpr std::int64_t kCounts[] = {1, 2, 3, 4, 7, INT32_MAX};
  const std::int64_t count = kCounts[b % 6];
  const std::int64_t number =
      count == INT32_MAX ? (b / 6 % 2 == 0 ? count : 1 + b / 12) : 1 + (b / 6) % count;
  return {number, count};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::RequireModelled(kModelled, "the whole_run fuzz target");
  (void)InitTerms();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput input(data, size);
  static const char* const kStrands[] = {"direct", "comple", "both"};
  static const char* const kFilters[] = {"allowed", "atmost", "more", "none"};
  static const char* const kCutoffs[] = {"0", "-5", "-10", "-20", "5", "1e308", "-1e308", "100"};
  static const char* const kNa[] = {"0.115", "0.05", "1", "1e-3"};
  static const char* const kConc[] = {"0.001", "2.5e-7", "1e-9", "1"};
  TContext c;
  TSettings& s = c.Settings;
  const std::uint8_t strand = input.Byte() % 3;
  s.Strand = static_cast<TStrand>(strand);
  const std::uint8_t filter = input.Byte() % 4;
  s.Allowed = static_cast<TAllowed>(filter);
  s.MostStable = input.Byte() % 2 == 1;
  TRunChoice whole;
  whole.Format = static_cast<TFormat>(input.Byte() % 3);
  const std::uint8_t mis = input.Byte();
  s.Mismatches = mis == 255 ? INT32_MAX : mis == 254 ? INT32_MIN : mis % 8 - 1;
  s.CutoffText = kCutoffs[input.Byte() % 8];
  s.Cutoff = std::strtod(s.CutoffText.c_str(), nullptr);
  const std::size_t fileCount = 1 + input.Byte() % 3;
  TRunChoice variant;
  variant.Format = static_cast<TFormat>(input.Byte() % 3);
  variant.Threads = 1 + input.Byte() % 4;
  variant.ProbePart = ChoosePart(input.Byte());
  variant.TargetPart = ChoosePart(input.Byte());
  const std::uint8_t more = input.Byte();
  whole.Index = (more & 1) != 0;
  variant.Index = (more & 2) != 0;
  s.Na = kNa[(more >> 2) % 4];
  s.Conc = kConc[(more >> 4) % 4];

  std::string list;
  for (std::size_t f = 0; f < fileCount; ++f) {
    std::string text = ">t" + std::to_string(f) + "\n";
    for (const char ch : input.Until('\0')) text += TargetChar(static_cast<std::uint8_t>(ch));
    const std::string path = fuzz::WriteScratch("t" + std::to_string(f) + ".fa", text);
    AddRecords(text, path, c.Targets);
    list += path + "\n";
  }
  std::string probeText;
  for (const char ch : input.Rest()) probeText += ProbeChar(static_cast<std::uint8_t>(ch));
  c.ProbeFile = fuzz::WriteScratch("probes.txt", probeText);
  const std::string listFile = fuzz::WriteScratch("targets.txt", list);

  // One run: its results (nullopt when it wrote none), its index, its exit status.
  struct TOutcome {
    int Status = 0;
    std::string Console;
    std::optional<std::string> Results;
    std::optional<std::string> Index;
  };
  const auto runOnce = [&](const TRunChoice& run, const std::string& name) {
    const std::filesystem::path results = fuzz::ScratchDir() / (name + ".txt");
    const std::filesystem::path index = fuzz::ScratchDir() / (name + ".idx");
    std::filesystem::remove(results);
    std::filesystem::remove(index);
    std::vector<std::string> args = {"-PROBEFILE",
                                     c.ProbeFile,
                                     "-TARGETLIST",
                                     listFile,
                                     "-OUTFILE",
                                     results.string(),
                                     "-MISMATCHES",
                                     std::to_string(s.Mismatches),
                                     "-GCUTOFF",
                                     s.CutoffText,
                                     "-STRAND",
                                     kStrands[strand],
                                     "-SITESFILTERING",
                                     kFilters[filter],
                                     "-SITESAMBIG",
                                     s.MostStable ? "moststable" : "all",
                                     "-RESULTSFORMAT",
                                     kFormatWords[static_cast<int>(run.Format)],
                                     "-NA",
                                     s.Na,
                                     "-CONC",
                                     s.Conc,
                                     "-THREADS",
                                     std::to_string(run.Threads),
                                     "-PROBESHARD",
                                     run.ProbePart.Text(),
                                     "-TARGETSHARD",
                                     run.TargetPart.Text()};
    if (run.Index) args.insert(args.end(), {"-INDEXFILE", index.string()});
    std::ostringstream out;
    std::ostringstream warnings;  // the "none" filter and negative limits are warned about
    TOutcome outcome;
    outcome.Status = RunProgram(args, DNASUITE_ENERGY_DIR "/", out, false, warnings);
    outcome.Console = out.str();
    if (std::filesystem::exists(results)) outcome.Results = fuzz::ReadWhole(results);
    if (std::filesystem::exists(index)) outcome.Index = fuzz::ReadWhole(index);
    return outcome;
  };

  const TOutcome reference = runOnce(whole, "whole");
  // Every file is readable: the run succeeds, unless it refuses a probe that holds a blank,
  // tab, backslash or control character, before it writes anything.
  if (reference.Status == kExitUsage) {
    FUZZ_CHECK(Refusable(probeText), "a usage error with every probe plain:\n" + reference.Console);
    FUZZ_CHECK(!reference.Results && !reference.Index, "a refused run writes no results");
    return 0;
  }
  FUZZ_CHECK(reference.Status == kExitOk,
             "every file is readable, the run must succeed:\n" + reference.Console);
  FUZZ_CHECK(reference.Results.has_value(), "the run wrote its results file");

  // The probes as the program's reader takes them.
  {
    TZLparameters parameters;
    parameters.ProbeFile = c.ProbeFile;
    std::ostringstream out;
    bool read = false;
    try {
      read = ReadProbes(parameters, c.Probes, out);
    } catch (const std::exception& error) {
      FUZZ_CHECK(false, std::string("the run took the probes the reader refuses: ") + error.what());
    }
    FUZZ_CHECK(read, "the run took the probes the reader refuses");
    c.Names = parameters.ProbeNames;
  }
  const auto all = [](std::size_t count) { return TRange{0, static_cast<std::int64_t>(count)}; };
  const TParsed parsed =
      ReadResults(*reference.Results, whole.Format, c, all(c.Probes.size()), all(c.Targets.size()));
  FUZZ_CHECK(reference.Index.has_value() == whole.Index, "an index file exactly when asked for");
  if (reference.Index) CheckIndex(*reference.Index, *reference.Results, parsed, c, whole.Format, whole);

  // The same search with other threads, a part of the probes and of the targets, maybe another
  // format: the reference's sites of that part.
  TRunChoice plain = variant;
  plain.Index = whole.Index;
  if (plain == whole) return 0;
  const TOutcome other = runOnce(variant, "part");
  FUZZ_CHECK(other.Status == reference.Status && other.Results.has_value(),
             "a part of the run succeeds as the whole does:\n" + other.Console);
  const TRange probes = variant.ProbePart.Of(static_cast<std::int64_t>(c.Probes.size()));
  const TRange targets = variant.TargetPart.Of(static_cast<std::int64_t>(c.Targets.size()));
  const TParsed part = ReadResults(*other.Results, variant.Format, c, probes, targets);
  FUZZ_CHECK(other.Index.has_value() == variant.Index, "an index file exactly when asked for");
  if (other.Index) CheckIndex(*other.Index, *other.Results, part, c, variant.Format, variant);
  std::size_t processed = 0;
  for (std::size_t at = other.Console.find("Processing target "); at != std::string::npos;
       at = other.Console.find("Processing target ", at + 1))
    ++processed;
  FUZZ_CHECK(processed == static_cast<std::size_t>(targets.End - targets.First),
             "one console line per target of the part:\n" + other.Console);

  const auto inPart = [&](std::int64_t t, std::int64_t k) {
    return targets.Contains(t - 1) && probes.Contains(k);
  };
  if (variant.Format == whole.Format) {
    // The header, then the part's blocks and records, each as the whole run wrote it.
    std::string expected;
    for (const TLine& line : parsed.Lines)
      if (line.Kind == TLine::Header ||
          (line.Kind == TLine::TargetLine && targets.Contains(line.Target - 1)) ||
          (line.Kind == TLine::Record && inPart(line.Target, line.Probe)))
        expected += line.Bytes;
    FUZZ_CHECK(*other.Results == expected, "the part's results are the whole run's lines of the part");
    return 0;
  }
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<TSite>> expectedSites;
  for (const auto& [key, sites] : parsed.Sites)
    if (inPart(key.first, key.second)) expectedSites[key] = sites;
  FUZZ_CHECK(part.Sites == expectedSites, "the part reports the whole run's sites of the part");
  return 0;
}
