// zlpcr's products against an exhaustive reference: every start on both strands of small
// random and repeat-rich targets compared letter by letter with each oligo (its IUPAC letters
// read as their sets of bases), every pair of sites tried as a product. The two must list the
// same products with the same sites, in the same order: no more, no less.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/FileText.h"
#include "common/TempDir.h"
#include "ZlpcrRun.h"

namespace dnasuite {
namespace {

using testutil::RunZlpcrInProcess;
using testutil::SplitLines;
using testutil::TTempDir;

bool IsBase(char c) { return c == 'A' || c == 'C' || c == 'G' || c == 'T'; }

char Complement(char base) {
  switch (base) {
    case 'A':
      return 'T';
    case 'C':
      return 'G';
    case 'G':
      return 'C';
    case 'T':
      return 'A';
    default:
      return '?';  // pairs with nothing
  }
}

// The reverse complement of an oligo taken from a target: a letter that is no base stays an N.
std::string ReverseComplement(const std::string& seq) {
  std::string out(seq.rbegin(), seq.rend());
  for (char& c : out) c = IsBase(c) ? Complement(c) : 'N';
  return out;
}

// The bases each oligo letter stands for.
std::string LetterBases(char letter) {
  switch (letter) {
    case 'A': return "A";
    case 'C': return "C";
    case 'G': return "G";
    case 'T': return "T";
    case 'R': return "AG";
    case 'Y': return "CT";
    case 'S': return "CG";
    case 'W': return "AT";
    case 'K': return "GT";
    case 'M': return "AC";
    case 'B': return "CGT";
    case 'D': return "AGT";
    case 'H': return "ACT";
    case 'V': return "ACG";
    case 'N': return "ACGT";
    default: return "";
  }
}

// True when the oligo letter stands for base (a letter of the target that is no base
// matches nothing).
bool Covers(char letter, char base) { return IsBase(base) && LetterBases(letter).find(base) != std::string::npos; }

struct TRefSite {
  std::int64_t Start = 0;  // 1-based, top strand, leftmost base
  bool Top = true;
  std::vector<int> MismatchAt;
};

// Every site of oligo on target (upper case) within `mismatches`, none among the end3 bases of
// the 3' end; in ascending start, the top strand first.
std::vector<TRefSite> ReferenceSites(const std::string& target, const std::string& oligo, int mismatches, int end3) {
  std::vector<TRefSite> sites;
  const auto length = static_cast<std::int64_t>(oligo.size());
  const auto n = static_cast<std::int64_t>(target.size());
  for (std::int64_t p = 0; p + length <= n; ++p) {
    for (const bool top : {true, false}) {
      TRefSite site{p + 1, top, {}};
      for (std::int64_t i = 0; i < length; ++i) {
        const char o = oligo[static_cast<std::size_t>(i)];
        const bool paired = top ? Covers(o, target[static_cast<std::size_t>(p + i)])
                                : Covers(o, Complement(target[static_cast<std::size_t>(p + length - 1 - i)]));
        if (!paired) site.MismatchAt.push_back(static_cast<int>(i + 1));
      }
      if (static_cast<int>(site.MismatchAt.size()) > mismatches) continue;
      if (!site.MismatchAt.empty() && site.MismatchAt.back() > length - end3) continue;
      sites.push_back(site);
    }
  }
  return sites;
}

struct TRefAssay {
  std::string Name, Forward, Reverse, Probe;
};

struct TRefTarget {
  std::string Name;
  std::string Bases;  // as written to the file (the reference upper-cases them)
};

std::string SiteFields(const TRefSite* site) {
  if (site == nullptr) return ".\t.\t.\t.";
  std::string positions;
  for (const int p : site->MismatchAt) {
    if (!positions.empty()) positions += ',';
    positions += std::to_string(p);
  }
  return std::string(1, site->Top ? 'd' : 'c') + "\t" + std::to_string(site->Start) + "\t" +
         std::to_string(site->MismatchAt.size()) + "\t" + (positions.empty() ? "." : positions);
}

// The rows the reference expects, without the free energies and temperatures.
std::vector<std::string> ReferenceRows(const std::vector<TRefAssay>& assays, const std::vector<TRefTarget>& targets,
                                       int mismatches, int end3, int probeMismatches, std::int64_t minLength,
                                       std::int64_t maxLength) {
  std::vector<std::string> rows;
  for (const TRefAssay& assay : assays) {
    for (const TRefTarget& target : targets) {
      std::string upper = target.Bases;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const auto forward = ReferenceSites(upper, assay.Forward, mismatches, end3);
      const auto reverse = ReferenceSites(upper, assay.Reverse, mismatches, end3);
      const auto probes = assay.Probe.empty() ? std::vector<TRefSite>{}
                                              : ReferenceSites(upper, assay.Probe, probeMismatches, 0);
      struct TCombo {
        const std::vector<TRefSite>* Right;
        const std::vector<TRefSite>* Left;
        std::int64_t LeftLength;
        const char* Kind;
        bool ForwardIsLeft;
      };
      std::vector<TCombo> combos = {{&forward, &reverse, static_cast<std::int64_t>(assay.Reverse.size()), "FR", false}};
      if (assay.Forward != assay.Reverse) {
        combos.push_back({&reverse, &forward, static_cast<std::int64_t>(assay.Forward.size()), "FR", true});
        combos.push_back({&forward, &forward, static_cast<std::int64_t>(assay.Forward.size()), "FF", false});
        combos.push_back({&reverse, &reverse, static_cast<std::int64_t>(assay.Reverse.size()), "RR", false});
      }
      struct TRow {
        std::int64_t Start, End;
        int Kind;
        std::int64_t FirstStart;
        bool FirstTop;
        std::int64_t SecondStart;
        bool SecondTop;
        std::string Text;
      };
      std::vector<TRow> found;
      for (const TCombo& combo : combos) {
        for (const TRefSite& a : *combo.Right) {
          if (!a.Top) continue;
          for (const TRefSite& b : *combo.Left) {
            if (b.Top || a.Start > b.Start) continue;
            const std::int64_t end = b.Start + combo.LeftLength - 1;
            const std::int64_t length = end - a.Start + 1;
            if (length < minLength || length > maxLength) continue;
            const TRefSite& first = combo.ForwardIsLeft ? b : a;
            const TRefSite& second = combo.ForwardIsLeft ? a : b;
            // The probe site inside the product nearest the forward end; the top strand first.
            const TRefSite* probe = nullptr;
            const auto probeLength = static_cast<std::int64_t>(assay.Probe.size());
            for (const TRefSite& p : probes) {
              if (p.Start < a.Start || p.Start + probeLength - 1 > end) continue;
              const std::int64_t distance =
                  first.Top ? p.Start - a.Start : end - (p.Start + probeLength - 1);
              const std::int64_t best = probe == nullptr ? INT64_MAX
                                        : first.Top     ? probe->Start - a.Start
                                                        : end - (probe->Start + probeLength - 1);
              if (distance < best || (distance == best && p.Top && !probe->Top)) probe = &p;
            }
            const std::string kind = combo.Kind;
            TRow row{a.Start, end, kind == "FR" ? 0 : kind == "FF" ? 1 : 2, first.Start, first.Top,
                     second.Start, second.Top, ""};
            row.Text = assay.Name + "\t" + target.Name + "\t" + std::to_string(a.Start) + "\t" +
                       std::to_string(end) + "\t" + std::to_string(length) + "\t" + kind + "\t" +
                       SiteFields(&first) + "\t" + SiteFields(&second) + "\t" + SiteFields(probe);
            found.push_back(row);
          }
        }
      }
      // Within one start, a site on the top strand comes first.
      const auto key = [](const TRow& r) {
        return std::make_tuple(r.Start, r.End, r.Kind, r.FirstStart, !r.FirstTop, r.SecondStart, !r.SecondTop);
      };
      std::sort(found.begin(), found.end(), [&key](const TRow& x, const TRow& y) { return key(x) < key(y); });
      for (const TRow& row : found) rows.push_back(row.Text);
    }
  }
  return rows;
}

// zlpcr's rows without the free energies and temperatures (columns 11, 12, 17, 18, 23, 24).
std::vector<std::string> ProgramRows(const std::string& output) {
  std::vector<std::string> rows;
  const std::vector<std::string> lines = SplitLines(output);
  for (std::size_t k = 1; k < lines.size(); ++k) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (;;) {
      const std::size_t tab = lines[k].find('\t', from);
      fields.push_back(lines[k].substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    std::string row;
    for (std::size_t f = 0; f < fields.size(); ++f) {
      if (f == 10 || f == 11 || f == 16 || f == 17 || f == 22 || f == 23) continue;
      if (!row.empty()) row += '\t';
      row += fields[f];
    }
    rows.push_back(row);
  }
  return rows;
}

class TCaseMaker {
 public:
  explicit TCaseMaker(std::uint32_t seed) : FRng(seed) {}

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(FRng); }
  std::string Random(int length, const char* letters = "ACGT") {
    const int count = static_cast<int>(std::char_traits<char>::length(letters));
    std::string s;
    for (int i = 0; i < length; ++i) s += letters[Uniform(0, count - 1)];
    return s;
  }
  // Copies of a few units with a base changed here and there, and tandem repeats.
  std::string RepeatRich(int length) {
    const std::string unit = Random(Uniform(6, 30));
    const std::string tandem = Random(Uniform(1, 3));
    std::string s;
    while (static_cast<int>(s.size()) < length) {
      std::string piece = Uniform(0, 2) == 0 ? Random(Uniform(1, 8)) : Uniform(0, 1) ? unit : tandem + tandem + tandem;
      if (!piece.empty() && Uniform(0, 3) == 0) piece[static_cast<std::size_t>(Uniform(0, static_cast<int>(piece.size()) - 1))] = "ACGT"[Uniform(0, 3)];
      s += piece;
    }
    s.resize(static_cast<std::size_t>(length));
    return s;
  }
  // oligo with `count` positions (some of them among the last three, the 3' end, when
  // atEnd3) written as degenerate letters: mostly letters standing for the base they replace,
  // now and then one that does not.
  std::string Degenerate(std::string oligo, int count, bool atEnd3 = false) {
    static constexpr std::string_view kDegenerate = "RYSWKMBDHVN";
    const int length = static_cast<int>(oligo.size());
    for (int k = 0; k < count; ++k) {
      const int from = atEnd3 && k == 0 ? std::max(0, length - 3) : 0;
      const auto at = static_cast<std::size_t>(Uniform(from, length - 1));
      if (!IsBase(oligo[at])) continue;  // already degenerate
      const bool cover = Uniform(0, 4) != 0;
      std::string letters;
      for (const char letter : kDegenerate)
        if (Covers(letter, oligo[at]) == cover) letters += letter;
      oligo[at] = letters[static_cast<std::size_t>(Uniform(0, static_cast<int>(letters.size()) - 1))];
    }
    return oligo;
  }
  std::string Mutated(std::string oligo, int changes) {
    for (int k = 0; k < changes; ++k) {
      const auto at = static_cast<std::size_t>(Uniform(0, static_cast<int>(oligo.size()) - 1));
      oligo[at] = "ACGT"[Uniform(0, 3)];
    }
    return oligo;
  }

 private:
  std::mt19937 FRng;
};

std::string Fasta(const std::vector<TRefTarget>& targets) {
  std::string text;
  for (const TRefTarget& target : targets) {
    text += '>';
    text += target.Name;
    text += " a target\n";
    for (std::size_t i = 0; i < target.Bases.size(); i += 60) text += target.Bases.substr(i, 60) + "\n";
  }
  return text;
}

class ProductReference : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ProductReference, SameProductsAsEveryPairOfSites) {
  const auto [mismatches, end3] = GetParam();
  TCaseMaker make(static_cast<std::uint32_t>(1000 + mismatches * 10 + end3));
  // Several rounds of targets and assays, each under its own length range.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<TRefTarget> targets;
    targets.push_back({"random", make.Random(make.Uniform(200, 700))});
    targets.push_back({"repeats", make.RepeatRich(make.Uniform(200, 600))});
    targets.push_back({"withN", make.Random(80) + std::string(static_cast<std::size_t>(make.Uniform(1, 12)), 'N') +
                                    make.RepeatRich(150) + "NRY" + make.Random(60)});
    targets.push_back({"short", make.Random(make.Uniform(1, 7))});
    targets.push_back({"lower", make.RepeatRich(200)});
    for (char& c : targets.back().Bases) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    const std::int64_t minLength = make.Uniform(0, 2) == 0 ? 1 : make.Uniform(10, 80);
    // Now and then a range of one length.
    const std::int64_t maxLength = minLength + (make.Uniform(0, 5) == 0 ? 0 : make.Uniform(20, 300));
    std::vector<TRefAssay> assays;
    for (int a = 0; a < 10; ++a) {
      TRefAssay assay;
      assay.Name = "assay" + std::to_string(a);
      const int lf = make.Uniform(8, 22);
      const int lr = a == 3 ? lf : make.Uniform(8, 22);
      // An amplicon planted on a target, of a length at a limit, just past one, inside the
      // range, or shorter than the two primers (their sites overlap).
      const std::string& source = targets[static_cast<std::size_t>(make.Uniform(0, 2))].Bases;
      const std::int64_t lengths[] = {minLength, maxLength, minLength - 1, maxLength + 1,
                                      make.Uniform(static_cast<int>(minLength), static_cast<int>(maxLength)),
                                      make.Uniform(1, lf + lr)};
      std::int64_t length = lengths[make.Uniform(0, 5)];
      length = std::max<std::int64_t>(length, std::max(lf, lr));
      if (length > static_cast<std::int64_t>(source.size())) length = static_cast<std::int64_t>(source.size());
      const std::int64_t at = make.Uniform(0, static_cast<int>(static_cast<std::int64_t>(source.size()) - length));
      const std::string amplicon = source.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(length));
      // Mostly within the mismatches allowed, now and then one more.
      assay.Forward = make.Mutated(amplicon.substr(0, static_cast<std::size_t>(std::min<std::int64_t>(lf, length))),
                                   make.Uniform(0, mismatches + 1));
      assay.Reverse = make.Mutated(
          ReverseComplement(amplicon.substr(static_cast<std::size_t>(length - std::min<std::int64_t>(lr, length)))),
          make.Uniform(0, mismatches + 1));
      // Degenerate primers: one letter, 1 to 4 on either primer (the 3' end included), and
      // enough that the primer stands for more variants than the seed scan takes.
      if (a == 3) assay.Forward = make.Degenerate(assay.Forward, make.Uniform(0, 2));
      if (a == 3) assay.Reverse = assay.Forward;  // one sequence for both primers
      if (a == 4) assay.Forward = make.Random(lf);
      if (a == 5 && assay.Forward.size() > 3) assay.Forward[1] = 'N';
      if (a == 6 || a == 8) {
        assay.Forward = make.Degenerate(assay.Forward, make.Uniform(1, 4));
        assay.Reverse = make.Degenerate(assay.Reverse, make.Uniform(0, 4), true);
      }
      if (a == 7) assay.Reverse = make.Degenerate(assay.Reverse, make.Uniform(1, 2), true);
      if (a == 9 && assay.Forward.size() >= 16) {
        // 4^6 * 3 variants.
        std::string forward = assay.Forward;
        for (std::size_t i = 0; i < 7; ++i) forward[2 * i] = i == 0 ? 'B' : 'N';
        assay.Forward = forward;
      } else if (a == 9) {
        assay.Forward = make.Degenerate(assay.Forward, 2);
      }
      if (a % 2 == 0 && length > 12) {
        const int lp = make.Uniform(6, static_cast<int>(std::min<std::int64_t>(length, 24)));
        assay.Probe = make.Mutated(amplicon.substr(static_cast<std::size_t>(make.Uniform(0, static_cast<int>(length) - lp)),
                                                   static_cast<std::size_t>(lp)),
                                   make.Uniform(0, 2));
        if (make.Uniform(0, 1) == 0) assay.Probe = ReverseComplement(assay.Probe);
        if (a == 6 || a == 8) assay.Probe = make.Degenerate(assay.Probe, make.Uniform(1, 4));
      }
      assays.push_back(assay);
    }
    const int probeMismatches = (mismatches + round) % 4;

    TTempDir dir("zlpcr_reference");
    std::string pairs = "# name\tforward\treverse\tprobe\n";
    for (const TRefAssay& assay : assays)
      pairs += assay.Name + "\t" + assay.Forward + "\t" + assay.Reverse + (assay.Probe.empty() ? "" : "\t" + assay.Probe) + "\n";
    const std::string pairsPath = dir.Write("pairs.tsv", pairs);
    const std::string first = dir.Write("first.fa", Fasta({targets[0], targets[1]}));
    const std::string second = dir.Write("second.fa", Fasta({targets[2], targets[3], targets[4]}));
    const auto run = RunZlpcrInProcess({"--mismatches", std::to_string(mismatches), "--end3", std::to_string(end3),
                                        "--probe-mismatches", std::to_string(probeMismatches), "--min-length",
                                        std::to_string(minLength), "--max-length", std::to_string(maxLength),
                                        "--threads", std::to_string(1 + round % 2), pairsPath, first, second});
    ASSERT_EQ(run.Status, 0) << run.Err;
    const std::vector<std::string> expected =
        ReferenceRows(assays, targets, mismatches, end3, probeMismatches, minLength, maxLength);
    const std::vector<std::string> got = ProgramRows(run.Out);
    EXPECT_EQ(got, expected) << pairs << "lengths " << minLength << ".." << maxLength;
  }
}

INSTANTIATE_TEST_SUITE_P(MismatchesAndEnd3, ProductReference,
                         ::testing::Combine(::testing::Range(0, 4), ::testing::Range(0, 6)));

}  // namespace
}  // namespace dnasuite
