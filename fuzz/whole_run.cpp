// Whole zl5cmdl runs in-process on tiny fuzzed target files (one or more records each, some
// without a title line, FASTQ among them), probe file (plain or FASTA, maybe after a byte-order
// mark, maybe in lower case) and settings. The probe file is read by a model of its own: a
// probe line with a blank, tab, backslash or control character inside must refuse the run
// (status 2, the message on the console and on standard error, no results, no index), and
// nothing else may. A reference run (one thread, the whole run) is read back in its format and
// every reported site checked against the target record it lies on, a table row's Tm against
// its formula; its status is 1 exactly when a target is in a FASTQ file, each refused on the
// console and on standard error. A second run with other threads, a part of the probes and of
// the targets and possibly another format must report exactly the reference's sites of that
// part, byte for byte in the same format; the block index of either is checked against its
// results file and the run, and no temporary results file may remain. Every parameter of the
// program's table is set by these runs: a new one stops the fuzzer at start until it is
// modelled here.
#include <sys/stat.h>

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
#include <system_error>
#include <vector>

#include "FuzzSupport.h"
#include "InputLists.h"
#include "ParameterTable.h"
#include "ProbeFileModel.h"
#include "Program.h"
#include "RunParameters.h"
#include "seqmodel/DNAClass.h"
#include "shardindex/ShardIndex.h"

using namespace dnasuite;
using dnasuite::fuzz::TFuzzInput;

namespace {

// Mostly bases, sometimes anything a sequence file may hold; ">" after a line end starts a
// record; "@" and "+" at line starts make a file without a title FASTQ.
char TargetChar(std::uint8_t b) {
  static constexpr std::string_view kOther = "NnacgtRYX- \t\r\n>\n@+";
  return b < 200 ? "ACGT"[b % 4] : kOther[b % kOther.size()];
}

// Mostly bases (in lower case too); line ends separate probes; X and E start control entries;
// ">" first makes a FASTA file; blanks, tabs, backslashes and control characters inside a
// probe refuse the file; a Ctrl-Z ends it.
char ProbeChar(std::uint8_t b) {
  static constexpr std::string_view kOther = "\n\n\nNacgtXExe \r\t\\>\x01\x1a\x7f";
  return b < 200 ? "ACGT"[b % 4] : kOther[b % kOther.size()];
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

enum class TFormat { Reduced, Original, Table };
constexpr const char* kFormatWords[] = {"reduced", "original", "table"};

// The first line of the table format, as documented.
constexpr std::string_view kTableColumns =
    "target_index\ttarget\tprobe_index\tprobe_name\tprobe\tstrand\tstart\tend\tsite\tmismatches\t"
    "mismatch_positions\tdG\tdH\tdS\tTm\tdG_T\tbound";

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
  bool Fastq = false;     // its file is FASTQ: not read, one target that cannot be read
  mutable TDNAClass Dna;  // the sequence, for its complementary strand
};

// A FASTQ text: its first line begins with "@" and its third with "+".
bool IsFastq(std::string_view text) {
  const std::vector<std::string_view> lines = fuzz::Lines(text);
  return lines.size() >= 3 && lines[0].starts_with('@') && lines[2].starts_with('+');
}

// The records of a target file: the first line is the first title whatever it begins with;
// every later line that begins with ">" opens the next record. A FASTQ file is one target that
// cannot be read: no title, no bases (its block's title line is another's, see BlockTitles).
void AddRecords(std::string_view bytes, const std::string& path, std::vector<TTarget>& targets) {
  const std::string text = fuzz::PlainText(bytes);
  if (IsFastq(text)) {
    targets.push_back(TTarget{{}, {}, path, true, {}});
    return;
  }
  const std::vector<std::string_view> lines = fuzz::Lines(text);
  const std::size_t first = targets.size();
  targets.push_back(TTarget{lines.empty() ? std::string() : std::string(lines[0]), {}, path, false, {}});
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].starts_with('>'))
      targets.push_back(TTarget{std::string(lines[i]), {}, path, false, {}});
    else
      targets.back().Sequence += Upper(lines[i]);
  }
  for (std::size_t t = first; t < targets.size(); ++t) {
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

// True when every number of the energy file's data lines (those that begin with ">") has at
// most two decimals.
bool TwoDecimalsAtMost(const std::string& path) {
  std::istringstream lines(fuzz::ReadWhole(path));
  std::string line;
  bool data = false;
  while (std::getline(lines, line)) {
    if (!line.starts_with('>')) continue;
    data = true;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '\t')) {
      const std::size_t point = field.find('.');
      if (point != std::string::npos &&
          field.find_first_not_of("0123456789", point + 1) == std::string::npos &&
          field.size() - point - 1 > 2)
        return false;
    }
  }
  return data;
}

const TInitTerms& InitTerms() {
  static const TInitTerms terms = [] {
    // The Tm check reads dH and dS back exactly only because of this.
    for (const char* path : {DNASUITE_ENERGY_DIR "/NNdata2.thm", DNASUITE_ENERGY_DIR "/InitialVal.thm"})
      FUZZ_CHECK(TwoDecimalsAtMost(path),
                 std::string("every energy value has two decimals at most: ") + path);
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
// The runs leave -MG, -DNTP, -TARGETCONC, -FORMAMIDE, -DMSO, -TEMP and -IUPAC at their defaults, which
// CheckTm models (no magnesium, the probe in excess, no co-solvent, 37 C).
constexpr std::string_view kModelled[] = {"PROBEFILE",     "TARGETLIST",  "OUTFILE",        "GCUTOFF",
                                          "MISMATCHES",    "STRAND",      "SITESFILTERING", "SITESAMBIG",
                                          "RESULTSFORMAT", "NA",          "CONC",           "MG",
                                          "DNTP",          "TARGETCONC",  "FORMAMIDE",      "DMSO",
                                          "TEMP",          "THREADS",     "PROBESHARD",     "TARGETSHARD",
                                          "INDEXFILE",     "IUPAC"};

// What is known of the run's inputs.
struct TContext {
  TSettings Settings;
  std::string ProbeFile;
  std::string ListFile;
  std::vector<std::string> TargetFiles;  // in list order
  TProbes Probes;
  std::vector<std::string> Names;  // FASTA probe names, else empty
  std::vector<TTarget> Targets;    // in run order; target number t is Targets[t - 1]
};

struct TReportedSite {
  std::int64_t Position = 0;
  char Strand = 'd';
  std::string Partner;
  std::string G;  // as written, without the blanks that align it
  bool operator==(const TReportedSite&) const = default;
};

// One line of a results file and what it belongs to.
struct TLine {
  enum TKind { Header, TargetLine, Record } Kind = Header;
  std::int64_t Target = 0;  // 1-based
  std::int64_t Probe = -1;
  std::uint64_t Offset = 0;
  std::string_view Bytes;  // with its line end
  bool Title = false;      // the title line of its target's block
};

// A results file read back: its lines and the probes' records, control lines aside.
struct TParsed {
  std::vector<TLine> Lines;
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<TReportedSite>> Sites;
  std::set<std::pair<std::int64_t, std::int64_t>> Controls;
  std::uint64_t HeaderEnd = 0;
  std::vector<std::string> Titles;  // the title each target of the run's part is shown with
};

// A control entry: a probe that begins with X or E, in either case.
bool IsControl(std::string_view probe) {
  return !probe.empty() && std::string_view("XExe").find(probe.front()) != std::string_view::npos;
}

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
std::int64_t CheckSite(const TContext& c, const TTarget& target, const std::string& probe, const TReportedSite& site,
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
  const std::int32_t mis = Mismatches(Upper(probe), site.Partner);
  FUZZ_CHECK(Reported(s.Allowed, mis, s.Mismatches),
             std::to_string(mis) + " mismatches do not pass the filter" + context);
  FUZZ_CHECK(ToTwoDecimals(site.G) <= s.Cutoff + 0.005, "free energy above the cutoff" + context);
  return first;
}

// The melting temperature of a table row against its documented formula, from the row's
// own enthalpy and entropy. Every value of the energy files has at most two decimals (checked
// at start), so the sums the row prints with two decimals are exactly the sums in decimals:
// the formula's answer is decided on them, and only floating point's rounding of a sum (some
// units of its last place) needs a tolerance. A denominator or an enthalpy within kZero of 0 is
// 0 in decimals (the natural logarithms of the -NA and -CONC values used here are 0 or
// irrational, and a decimal sum is a whole number of hundredths), so no answer: the
// denominator must be negative and the result above absolute zero, which with a negative
// denominator means a negative enthalpy sum.
// The free energy at 37 C and the bound share follow: dG_T = H - 310.15 (S + salt) / 1000 and,
// with K = exp(-dG_T 1000 / (R 310.15)), K C / (1 + K C), or for a self-complementary duplex
// 2D / C with K (C - 2D)^2 = D; "." where Tm is.
void CheckTm(const TContext& c, const std::string& probe, const std::string& partner, double dH, double dS,
             std::string_view tm, std::string_view dGT, std::string_view bound, std::string_view where) {
  const TInitTerms& init = InitTerms();
  const auto isGC = [](char b) { return b == 'G' || b == 'C'; };
  const int gcEnds = (isGC(probe.front()) ? 1 : 0) + (isGC(probe.back()) ? 1 : 0);
  double h = dH + gcEnds * init.GC.H + (2 - gcEnds) * init.AT.H;
  double s = dS + gcEnds * init.GC.S + (2 - gcEnds) * init.AT.S;
  const double conc = std::strtod(c.Settings.Conc.c_str(), nullptr);
  const bool self = probe == partner;  // a self-complementary duplex
  if (self) {
    h += init.SM.H;
    s += init.SM.S;
  }
  const double na = std::strtod(c.Settings.Na.c_str(), nullptr);
  const double salted = s + 0.368 * static_cast<double>(probe.size() - 1) * std::log(na);
  const double d = salted + 1.987 * std::log(conc);
  constexpr double kZero = 1e-9;
  const bool answer = d < -kZero && h < -kZero;
  const std::string formula = "enthalpy " + std::to_string(h) + ", denominator " + std::to_string(d);
  if (tm == ".") {
    FUZZ_CHECK(!answer,
               "Tm missing where the formula has an answer (" + formula + "): " + std::string(where));
    FUZZ_CHECK(dGT == "." && bound == ".", "dG_T and bound without a Tm: " + std::string(where));
    return;
  }
  FUZZ_CHECK(answer, "Tm " + std::string(tm) + " where the formula has none (" + formula +
                         "): " + std::string(where));
  const double written = ToTwoDecimals(tm);
  const double kelvin = h * 1000.0 / d;
  // Written to two decimals; the program's sums differ from these by far less than 1e-10,
  // which the quotient magnifies by 1/|d|.
  const double tolerance =
      0.005 + 1e-9 * (1.0 + std::fabs(written)) + (1000.0 + std::fabs(kelvin)) * 1e-10 / -d;
  FUZZ_CHECK(std::fabs(written - (kelvin - 273.15)) <= tolerance,
             "Tm " + std::string(tm) + ", formula gives " + std::to_string(kelvin - 273.15) + ": " +
                 std::string(where));
  const double energy = h - 310.15 * salted / 1000.0;
  FUZZ_CHECK(dGT != "." && std::fabs(ToTwoDecimals(dGT) - energy) <= 0.005 + 1e-9 * (1.0 + std::fabs(energy)),
             "dG_T " + std::string(dGT) + ", formula gives " + std::to_string(energy) + ": " + std::string(where));
  const double k = std::exp(-energy * 1000.0 / (1.987 * 310.15));
  double share = k * conc / (1.0 + k * conc);
  if (self) {
    // The smaller root of 4 D^2 - (4 C + 1/K) D + C^2 = 0, written without a difference.
    const double inverse = 1.0 / k;
    share = 4.0 * conc / (4.0 * conc + inverse + std::sqrt(inverse * (8.0 * conc + inverse)));
  }
  const double shown = std::strtod(std::string(bound).c_str(), nullptr);
  FUZZ_CHECK(bound.size() >= 6 && (std::isnan(share) || std::isinf(k) || std::fabs(shown - share) <= 5e-5 + 1e-6),
             "bound " + std::string(bound) + ", formula gives " + std::to_string(share) + ": " + std::string(where));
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
                           (probe[0] == 'X' || probe[0] == 'x' ? "-150" : "0") + "\\",
               "control line: " + where);
    parsed.Controls.insert({t, k});
    return;
  }
  FUZZ_CHECK(sites >= 1, "records without sites are not written: " + where);
  FUZZ_CHECK(c.Settings.Allowed != TAllowed::NONE, "no site is reported with that filter: " + where);
  FUZZ_CHECK(!c.Settings.MostStable || sites == 1, "only the most stable site: " + where);
  const TTarget& target = c.Targets[static_cast<std::size_t>(t - 1)];
  std::vector<TReportedSite>& list = parsed.Sites[{t, k}];
  FUZZ_CHECK(list.empty(), "one record per probe and target: " + where);
  // The reduced format names the probe once; the original one before each site, the probe
  // number included after the first.
  if (format == TFormat::Reduced)
    FUZZ_CHECK(cursor.Literal(probe + "\\"), "the record names its probe: " + where);
  for (std::int64_t s = 0; s < sites; ++s) {
    if (format == TFormat::Original)
      FUZZ_CHECK(cursor.Literal((s == 0 ? std::string() : std::string(*number) + "\\") + probe + "\\"),
                 "each site repeats the probe: " + where);
    TReportedSite site;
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
  FUZZ_CHECK(*name == TitleWord(parsed.Titles[static_cast<std::size_t>(info.Target - 1)]),
             "the target's first title word: " + where);
  FUZZ_CHECK(*probeName == (k < c.Names.size() && !c.Names[k].empty() ? c.Names[k] : "."),
             "the probe's name: " + where);
  FUZZ_CHECK(!IsControl(probe), "control probes give no row: " + where);
  FUZZ_CHECK(c.Settings.Allowed != TAllowed::NONE, "no site is reported with that filter: " + where);
  FUZZ_CHECK(cursor.Literal(probe + "\t"), "the row names its probe: " + where);
  TReportedSite site;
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
  const auto tm = cursor.Until('\t');
  const auto dGT = cursor.Until('\t');
  FUZZ_CHECK(mismatches && positions && g && dH && dS && tm && dGT && cursor.Rest.find('\t') == std::string_view::npos,
             "seventeen columns: " + where);
  site.G = *g;
  const std::int64_t first = CheckSite(c, target, probe, site, where);
  FUZZ_CHECK(ToInt(*start) == first + 1 && ToInt(*end) == first + length, "start and end: " + where);
  // Lower-case probe letters pair like upper-case ones.
  const std::string bases = Upper(probe);
  FUZZ_CHECK(ToInt(*mismatches) == Mismatches(bases, site.Partner), "mismatches: " + where);
  std::string unpaired;
  for (std::size_t i = 0; i < bases.size(); ++i) {
    if (WatsonCrick(bases[i], site.Partner[bases.size() - 1 - i])) continue;
    unpaired += (unpaired.empty() ? "" : ",") + std::to_string(i + 1);
  }
  FUZZ_CHECK(*positions == (unpaired.empty() ? "." : unpaired), "mismatch positions: " + where);
  CheckTm(c, bases, site.Partner, ToTwoDecimals(*dH), ToTwoDecimals(*dS), *tm, *dGT, cursor.Rest, where);
  std::vector<TReportedSite>& list = parsed.Sites[{info.Target, info.Probe}];
  FUZZ_CHECK(!c.Settings.MostStable || list.empty(), "only the most stable site: " + where);
  list.push_back(site);
}

// The title each target of a run's part is shown with: its own, or for a target whose file is
// FASTQ (its title never read) the one the run read last, in the files it opened before: those
// with a target in the part, read from their first record on. A run of a part that begins
// after such a file thus shows what the whole run would not (it read the title of the target
// before, which the part passed unread), and parts merged differ from the whole run there.
std::vector<std::string> BlockTitles(const TContext& c, TRange part) {
  std::vector<std::string> titles(c.Targets.size());
  std::string held;  // the title last read
  std::int64_t first = 0;
  const auto count = static_cast<std::int64_t>(c.Targets.size());
  while (first < count) {
    std::int64_t end = first + 1;
    while (end < count &&
           c.Targets[static_cast<std::size_t>(end)].Path == c.Targets[static_cast<std::size_t>(first)].Path)
      ++end;
    if (first < part.End && end > part.First) {
      for (std::int64_t t = first; t < std::min(end, part.End); ++t) {
        const TTarget& target = c.Targets[static_cast<std::size_t>(t)];
        if (!target.Fastq) held = target.Title;
        titles[static_cast<std::size_t>(t)] = held;
      }
    }
    first = end;
  }
  return titles;
}

// Reads a results file back in format, checks it against the inputs, and returns it. probes
// and targets are the part the run searched (0-based ranges over the whole run).
TParsed ReadResults(const std::string& bytes, TFormat format, const TContext& c, TRange probes,
                    TRange targets) {
  TParsed parsed;
  parsed.Titles = BlockTitles(c, targets);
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
    const std::string& title = parsed.Titles[static_cast<std::size_t>(t - 1)];
    FUZZ_CHECK(text(i) == title,
               block + ": title line [" + std::string(text(i)) + "], expected [" + title + "]");
    FUZZ_CHECK(text(i + 1) == std::to_string(target.Sequence.size()), block + ": length line");
    FUZZ_CHECK(text(i + 2) == target.Path, block + ": path line");
    for (std::size_t j = i; j < i + 3; ++j) {
      parsed.Lines[j].Kind = TLine::TargetLine;
      parsed.Lines[j].Target = t;
    }
    parsed.Lines[i].Title = true;
    i += 3;
    lastProbe = -1;
    // Record lines hold backslashes, which no target file here does.
    for (; i < parsed.Lines.size() && text(i).find('\\') != std::string_view::npos; ++i) {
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

// What is written for the parameters whose values the harness passes as words.
constexpr const char* kStrandWords[] = {"direct", "comple", "both"};
constexpr const char* kFilterWords[] = {"allowed", "atmost", "more", "none"};

// A number as the index records a setting: its shortest text that reads back exactly.
std::string Shortest(double value) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  FUZZ_CHECK(ec == std::errc(), "a number to text");
  return std::string(text, end);
}

// A value or path in the index: a backslash and a line end escaped.
std::string Escaped(std::string_view text) {
  std::string escaped;
  for (const char ch : text) escaped += ch == '\\' ? "\\\\" : ch == '\n' ? "\\n" : std::string(1, ch);
  return escaped;
}

// The block index written beside a results file, against that file and the run: its status,
// the run's settings (every parameter but how and where one part runs, in table order, as the
// run took them), the digests of its inputs (returned, to be compared between the runs), every
// target file as found, the parts, and the blocks of the results file.
std::string CheckIndex(const std::string& index, const std::string& bytes, const TParsed& parsed,
                       const TContext& c, const TRunChoice& run, int status) {
  const TSettings& s = c.Settings;
  const TRange targets = run.TargetPart.Of(static_cast<std::int64_t>(c.Targets.size()));
  std::string expected = "zl5cmdl shard index 2\n";
  expected += std::string("status ") + (status == kExitOk ? "0" : "1") + "\n";
  const std::pair<const char*, std::string> settings[] = {
      {"PROBEFILE", c.ProbeFile},
      {"TARGETLIST", c.ListFile},
      {"GCUTOFF", Shortest(s.Cutoff)},
      {"MISMATCHES", std::to_string(s.Mismatches)},
      {"STRAND", kStrandWords[static_cast<int>(s.Strand)]},
      {"SITESFILTERING", kFilterWords[static_cast<int>(s.Allowed)]},
      {"SITESAMBIG", s.MostStable ? "moststable" : "all"},
      {"RESULTSFORMAT", kFormatWords[static_cast<int>(run.Format)]},
      {"NA", Shortest(std::strtod(s.Na.c_str(), nullptr))},
      {"CONC", Shortest(std::strtod(s.Conc.c_str(), nullptr))},
      {"MG", "0"},
      {"DNTP", "0"},
      {"TARGETCONC", "0"},
      {"FORMAMIDE", "0"},
      {"DMSO", "0"},
      {"TEMP", "37"}};
  for (const auto& [name, value] : settings)
    expected += std::string("setting ") + name + " " + Escaped(value) + "\n";
  // The digests: their place and form here, their values compared between the runs.
  std::string digests;
  std::size_t at = expected.size();
  for (const char* input : {"probes", "targetlist", "energy"}) {
    const std::string start = std::string("digest ") + input + " ";
    const std::string line = index.substr(at, index.find('\n', at) - at);
    FUZZ_CHECK(line.starts_with(start) && line.size() == start.size() + 16 &&
                   line.find_first_not_of("0123456789abcdef", start.size()) == std::string::npos,
               "index line [" + line + "]: expected the digest of the " + input + ", 16 hex digits");
    expected += line + "\n";
    digests += line + "\n";
    at += line.size() + 1;
  }
  for (const std::string& path : c.TargetFiles) {
    struct stat file {};
    FUZZ_CHECK(::stat(path.c_str(), &file) == 0, "a target file is there: " + path);
    std::string nanoseconds = std::to_string(file.st_mtim.tv_nsec);
    nanoseconds.insert(0, 9 - nanoseconds.size(), '0');
    expected += "file " + std::to_string(file.st_size) + " " + std::to_string(file.st_mtim.tv_sec) + "." +
                nanoseconds + " " + Escaped(path) + "\n";
  }
  expected += "probes " + std::to_string(c.Probes.size()) + " part " + std::to_string(run.ProbePart.Number) +
              " " + std::to_string(run.ProbePart.Count) + "\n";
  expected += "targets " + std::to_string(c.Targets.size()) + " part " +
              std::to_string(run.TargetPart.Number) + " " + std::to_string(run.TargetPart.Count) + "\n";
  expected += "header " + std::to_string(parsed.HeaderEnd) + "\n";
  // Each target's lines and records: the lines that belong to it, or (a table target
  // without rows) an empty span where its rows would be.
  std::uint64_t offset = parsed.HeaderEnd;
  std::size_t line = 0;
  while (line < parsed.Lines.size() && parsed.Lines[line].Kind == TLine::Header) ++line;
  for (std::int64_t t = targets.First + 1; t <= targets.End; ++t) {
    const std::uint64_t start = offset;
    while (line < parsed.Lines.size() && parsed.Lines[line].Target == t &&
           parsed.Lines[line].Kind == TLine::TargetLine)
      offset += parsed.Lines[line++].Bytes.size();
    const std::uint64_t records = offset;
    while (line < parsed.Lines.size() && parsed.Lines[line].Target == t)
      offset += parsed.Lines[line++].Bytes.size();
    FUZZ_CHECK(run.Format == TFormat::Table || records > start, "every block has its target lines");
    expected += "target " + std::to_string(t) + " " + std::to_string(start) + " " + std::to_string(records) +
                " " + std::to_string(offset) + "\n";
  }
  FUZZ_CHECK(line == parsed.Lines.size() && offset == bytes.size(), "the blocks cover the file");
  expected += "end " + std::to_string(bytes.size()) + "\n";
  FUZZ_CHECK(index == expected, "block index:\n" + index + "expected:\n" + expected);
  try {
    (void)ParseShardIndex(index);
  } catch (const TShardIndexError& error) {
    FUZZ_CHECK(false, std::string("the index does not read back: ") + error.what());
  }
  return digests;
}

// No temporary results file (".<name>.zl5cmdl-XXXXXX") is left in the scratch folder.
void CheckNoTemporaryFile() {
  for (const auto& entry : std::filesystem::directory_iterator(fuzz::ScratchDir())) {
    const std::string name = entry.path().filename().string();
    FUZZ_CHECK(!(name.starts_with('.') && name.find(".zl5cmdl-") != std::string::npos),
               "a temporary results file left after the run: " + name);
  }
}

TPart ChoosePart(std::uint8_t b) {
  static constexpr std::int64_t kCounts[] = {1, 2, 3, 4, 7, INT32_MAX};
  const std::int64_t count = kCounts[b % 6];
  const std::int64_t number =
      count == INT32_MAX ? (b / 6 % 2 == 0 ? count : 1 + b / 12) : 1 + (b / 6) % count;
  return {number, count};
}

// One run: its results (nullopt when it wrote none), its index, its exit status, its console
// and its standard error.
struct TOutcome {
  int Status = 0;
  std::string Console;
  std::string Errors;
  std::optional<std::string> Results;
  std::optional<std::string> Index;
};

TOutcome RunOnce(const TContext& c, const TRunChoice& run, const std::string& name) {
  const TSettings& s = c.Settings;
  const std::filesystem::path results = fuzz::ScratchDir() / (name + ".txt");
  const std::filesystem::path index = fuzz::ScratchDir() / (name + ".idx");
  std::filesystem::remove(results);
  std::filesystem::remove(index);
  std::vector<std::string> args = {"-PROBEFILE",
                                   c.ProbeFile,
                                   "-TARGETLIST",
                                   c.ListFile,
                                   "-OUTFILE",
                                   results.string(),
                                   "-MISMATCHES",
                                   std::to_string(s.Mismatches),
                                   "-GCUTOFF",
                                   s.CutoffText,
                                   "-STRAND",
                                   kStrandWords[static_cast<int>(s.Strand)],
                                   "-SITESFILTERING",
                                   kFilterWords[static_cast<int>(s.Allowed)],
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
  std::ostringstream errors;
  TOutcome outcome;
  outcome.Status = RunProgram(args, DNASUITE_ENERGY_DIR "/", out, false, errors);
  outcome.Console = out.str();
  outcome.Errors = errors.str();
  if (std::filesystem::exists(results)) outcome.Results = fuzz::ReadWhole(results);
  if (std::filesystem::exists(index)) outcome.Index = fuzz::ReadWhole(index);
  CheckNoTemporaryFile();
  return outcome;
}

// What a successful run (whole or part) says besides its results: its exit status, 1 exactly
// when a target of its part is in a FASTQ file; each FASTQ file of the part refused on the
// console and on standard error, and no other error; a warning for every target file it opens
// whose first line is no title.
void CheckMessages(const TContext& c, const TRunChoice& run, const TOutcome& outcome) {
  const TRange part = run.TargetPart.Of(static_cast<std::int64_t>(c.Targets.size()));
  const std::string context = "\nconsole:\n" + outcome.Console + "standard error:\n" + outcome.Errors;
  static constexpr std::string_view kFastq =
      "FASTQ (its first line begins with @ and its third with +), not FASTA";
  std::size_t refused = 0;
  for (std::int64_t t = part.First; t < part.End; ++t) {
    const TTarget& target = c.Targets[static_cast<std::size_t>(t)];
    if (!target.Fastq) continue;
    ++refused;
    const std::string console =
        "Target file " + target.Path + ": " + std::string(kFastq) + "; not searched\n";
    const std::string error =
        "zl5cmdl: Target file not searched '" + target.Path + "': " + std::string(kFastq) + "\n";
    FUZZ_CHECK(
        outcome.Console.find(console) != std::string::npos && outcome.Errors.find(error) != std::string::npos,
        "a FASTQ target file refused on the console and on standard error: " + target.Path + context);
  }
  FUZZ_CHECK(outcome.Status == (refused > 0 ? kExitFileError : kExitOk),
             "exit status " + std::to_string(outcome.Status) + " with " + std::to_string(refused) +
                 " FASTQ targets in the part" + context);
  // Every error of the console has its line on standard error, and there are no others.
  std::size_t consoleErrors = 0;
  for (const std::string_view line : fuzz::Lines(outcome.Console))
    consoleErrors +=
        line.starts_with("Error") || line.starts_with("Target file ") || line.starts_with("Cannot ");
  std::size_t reported = 0;
  for (const std::string_view line : fuzz::Lines(outcome.Errors))
    reported +=
        line.starts_with("zl5cmdl: ") && line.find("threads could not be started") == std::string_view::npos;
  FUZZ_CHECK(consoleErrors == refused && reported == refused, "errors besides the FASTQ refusals" + context);
  // The first line of each file the run opens: the files with a target in the part.
  std::int64_t first = 0;
  for (const std::string& path : c.TargetFiles) {
    std::int64_t end = first;
    while (end < static_cast<std::int64_t>(c.Targets.size()) &&
           c.Targets[static_cast<std::size_t>(end)].Path == path)
      ++end;
    const TTarget& target = c.Targets[static_cast<std::size_t>(first)];
    const std::string text = fuzz::PlainText(fuzz::ReadWhole(path));
    const bool opened = first < part.End && end > part.First;
    const bool warned = opened && !target.Fastq && !text.empty() && !text.starts_with('>');
    FUZZ_CHECK((outcome.Errors.find("Warning: the first line of target file " + path + " ") !=
                std::string::npos) == warned,
               std::string(warned ? "no" : "a") + " warning for the first line of " + path + context);
    first = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::RequireModelled(kModelled, "the whole_run fuzz target");
  (void)InitTerms();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput input(data, size);
  static const char* const kCutoffs[] = {"0", "-5", "-10", "-20", "5", "1e308", "-1e308", "100"};
  static const char* const kNa[] = {"0.115", "0.05", "1", "1e-3"};
  static const char* const kConc[] = {"0.001", "2.5e-7", "1e-9", "1"};
  TContext c;
  TSettings& s = c.Settings;
  s.Strand = static_cast<TStrand>(input.Byte() % 3);
  s.Allowed = static_cast<TAllowed>(input.Byte() % 4);
  s.MostStable = input.Byte() % 2 == 1;
  TRunChoice whole;
  whole.Format = static_cast<TFormat>(input.Byte() % 3);
  const std::uint8_t mis = input.Byte();
  s.Mismatches = mis == 255 ? INT32_MAX : mis == 254 ? INT32_MIN : mis % 8 - 1;
  s.CutoffText = kCutoffs[input.Byte() % 8];
  s.Cutoff = std::strtod(s.CutoffText.c_str(), nullptr);
  // How many target files, and which of them go without the title line that makes sure they
  // read as FASTA.
  const std::uint8_t files = input.Byte();
  const std::size_t fileCount = 1 + files % 3;
  const unsigned bare = files / 3u;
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
  const bool byteOrderMark = (more & 64) != 0;
  const bool lowerCase = (more & 128) != 0;

  std::string list;
  for (std::size_t f = 0; f < fileCount; ++f) {
    std::string text = (bare >> f & 1) != 0 ? "" : ">t" + std::to_string(f) + "\n";
    for (const char ch : input.Until('\0')) text += TargetChar(static_cast<std::uint8_t>(ch));
    const std::string path = fuzz::WriteScratch("t" + std::to_string(f) + ".fa", text);
    AddRecords(text, path, c.Targets);
    c.TargetFiles.push_back(path);
    list += path + "\n";
  }
  std::string probeText = byteOrderMark ? std::string(fuzz::kByteOrderMark) : std::string();
  for (const char ch : input.Rest()) {
    const char probeChar = ProbeChar(static_cast<std::uint8_t>(ch));
    probeText += lowerCase && probeChar >= 'A' && probeChar <= 'Z' ? static_cast<char>(probeChar - 'A' + 'a')
                                                                   : probeChar;
  }
  c.ProbeFile = fuzz::WriteScratch("probes.txt", probeText);
  c.ListFile = fuzz::WriteScratch("targets.txt", list);

  // The probes as the documentation describes the probe file.
  const fuzz::TProbeFileModel probes = fuzz::ModelProbeFile(fuzz::PlainText(probeText));
  const TOutcome reference = RunOnce(c, whole, "whole");
  if (probes.Refused) {
    // Refused before anything is written: the message on the console and on standard error,
    // the help text, no results and no index.
    FUZZ_CHECK(reference.Status == kExitUsage,
               "line " + std::to_string(probes.BadLine) + " holds " + probes.What + ", exit status " +
                   std::to_string(reference.Status) + ":\n" + reference.Console + reference.Errors);
    const std::string wrong =
        fuzz::CheckRefusalMessages(probes, c.ProbeFile, reference.Console, reference.Errors);
    FUZZ_CHECK(wrong.empty(),
               wrong + "\nconsole:\n" + reference.Console + "standard error:\n" + reference.Errors);
    FUZZ_CHECK(reference.Console.find("Syntax: ZL5 command line") != std::string::npos,
               "the help text follows");
    FUZZ_CHECK(!reference.Results && !reference.Index, "a refused run writes no results and no index");
    return 0;
  }
  c.Probes = probes.Probes;
  c.Names = probes.Names;
  CheckMessages(c, whole, reference);
  FUZZ_CHECK(reference.Results.has_value(), "the run wrote its results file");

  const auto all = [](std::size_t count) { return TRange{0, static_cast<std::int64_t>(count)}; };
  const TParsed parsed =
      ReadResults(*reference.Results, whole.Format, c, all(c.Probes.size()), all(c.Targets.size()));
  FUZZ_CHECK(reference.Index.has_value() == whole.Index, "an index file exactly when asked for");
  std::string digests;
  if (reference.Index)
    digests = CheckIndex(*reference.Index, *reference.Results, parsed, c, whole, reference.Status);

  // The same search with other threads, a part of the probes and of the targets, maybe another
  // format: the reference's sites of that part.
  TRunChoice plain = variant;
  plain.Index = whole.Index;
  if (plain == whole) return 0;
  const TOutcome other = RunOnce(c, variant, "part");
  CheckMessages(c, variant, other);
  FUZZ_CHECK(other.Results.has_value(), "a part of the run writes its results as the whole does");
  const TRange probeRange = variant.ProbePart.Of(static_cast<std::int64_t>(c.Probes.size()));
  const TRange targetRange = variant.TargetPart.Of(static_cast<std::int64_t>(c.Targets.size()));
  const TParsed part = ReadResults(*other.Results, variant.Format, c, probeRange, targetRange);
  FUZZ_CHECK(other.Index.has_value() == variant.Index, "an index file exactly when asked for");
  if (other.Index) {
    const std::string partDigests = CheckIndex(*other.Index, *other.Results, part, c, variant, other.Status);
    FUZZ_CHECK(digests.empty() || partDigests == digests,
               "the digests of the same inputs:\n" + digests + "and\n" + partDigests);
  }
  std::size_t processed = 0;
  for (std::size_t at = other.Console.find("Processing target "); at != std::string::npos;
       at = other.Console.find("Processing target ", at + 1))
    ++processed;
  FUZZ_CHECK(processed == static_cast<std::size_t>(targetRange.End - targetRange.First),
             "one console line per target of the part:\n" + other.Console);

  const auto inPart = [&](std::int64_t t, std::int64_t k) {
    return targetRange.Contains(t - 1) && probeRange.Contains(k);
  };
  if (variant.Format == whole.Format) {
    // The header, then the part's blocks and records, each as the whole run wrote it; but the
    // title of a FASTQ target, whose own title is never read, as the part shows it (see
    // BlockTitles).
    std::string expected;
    for (const TLine& line : parsed.Lines)
      if (line.Title && targetRange.Contains(line.Target - 1))
        expected += part.Titles[static_cast<std::size_t>(line.Target - 1)] + "\r\n";
      else if (line.Kind == TLine::Header ||
               (line.Kind == TLine::TargetLine && targetRange.Contains(line.Target - 1)) ||
               (line.Kind == TLine::Record && inPart(line.Target, line.Probe)))
        expected += line.Bytes;
    FUZZ_CHECK(*other.Results == expected, "the part's results are the whole run's lines of the part");
    return 0;
  }
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<TReportedSite>> expectedSites;
  for (const auto& [key, sites] : parsed.Sites)
    if (inPart(key.first, key.second)) expectedSites[key] = sites;
  FUZZ_CHECK(part.Sites == expectedSites, "the part reports the whole run's sites of the part");
  return 0;
}
