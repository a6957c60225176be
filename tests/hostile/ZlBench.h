// zl5cmdl on hostile inputs: a copy of the built program with its inputs in a scratch folder,
// and the test of a table of cases, each with the message, status and results it must give.
// A table is a function returning its cases, instantiated in a file of its own:
//   INSTANTIATE_TEST_SUITE_P(Topic, ZlHostile, ::testing::ValuesIn(TopicCases()), TCaseName());
// so each case passes, fails or is skipped by its own name.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "HostileCase.h"
#include "common/GzipText.h"

namespace dnasuite::hostile {

inline const std::string kProbe = "GATCCTAGGCTTACGGATCA";  // pairs exactly at 51d of fragment_a

// A copy of the program with its energy files in <root>/bin, inputs in <root>/work: the probe
// file probes.txt (kProbe), the target list targets.txt (a.fa) and the target a.fa.
class TZlBench {
 public:
  TZlBench() : FRoot("zl_hostile") {
    fs::create_directories(Bin());
    fs::create_directories(Work());
    fs::copy_file(ZL5CMDL_EXE, Exe());
    for (const char* name : {"NNdata2.thm", "InitialVal.thm"})
      fs::copy_file(fs::path(DNASUITE_ENERGY_DIR) / name, Bin() / name);
    Write("probes.txt", kProbe + "\n");
    Write("targets.txt", "a.fa\n");
    fs::copy_file(fs::path(DNASUITE_EXAMPLES_DIR) / "targets" / "fragment_a.fa", Work() / "a.fa");
  }
  fs::path Bin() const { return FRoot.Path() / "bin"; }
  fs::path Work() const { return FRoot.Path() / "work"; }
  fs::path Exe() const { return Bin() / "zl5cmdl"; }
  void Write(const std::string& name, const std::string& bytes) const {
    WriteWholeFile(Work() / name, bytes);
  }

 private:
  TTempDir FRoot;
};

// The results file's lines (CR LF ends checked) after its header.
inline std::vector<std::string> Body(const std::string& results) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < results.size()) {
    const std::size_t end = results.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    if (end == std::string::npos) break;
    lines.push_back(results.substr(start, end - start));
    start = end + 2;
  }
  std::size_t header = 0;
  while (header < lines.size() && !lines[header].empty() && lines[header][0] == '#') ++header;
  EXPECT_GE(header, 12u) << "the header box";
  return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(header), lines.end());
}

inline std::vector<std::string> FragmentBlock(const std::vector<std::string>& records) {
  std::vector<std::string> block = {">fragment_a synthetic test fragment, 420 bp", "420", "a.fa"};
  block.insert(block.end(), records.begin(), records.end());
  return block;
}

inline const std::string kExactRecord = "1\\0\\" + kProbe + "\\51d\\TGATCCGTAAGCCTAGGATC\\-25.78\\";

struct TCase {
  const char* Name = "";
  std::function<void(const TZlBench&)> Setup = nullptr;  // changes the inputs; may be empty
  std::vector<std::string> Args = {};                    // after the three defaults, which they may override
  int Status = 0;
  std::vector<std::string> Messages = {};   // each must appear on standard output
  std::string ResultsFile = "results.txt";  // the results file a run creates, "" for none
  std::function<void(const std::vector<std::string>& body)> CheckBody = nullptr;  // lines after the header
  bool NeedsPermissions = false;              // skipped when permissions do not bind (root)
  std::vector<std::string> Warnings = {};     // each must appear on standard error; none: it stays empty
  std::vector<std::string> Environment = {};  // added to the program's environment
  std::uint64_t AddressSpace = 0;             // a cap on its virtual memory (ulimit -v), bytes
  bool NeedsSparseFiles = false;              // skipped where holes are not reported
  std::uint64_t StackSize = 0;                // its stack size (ulimit -s), bytes: each thread's room
};

// A failing case is shown by its name.
inline void PrintTo(const TCase& c, std::ostream* out) { *out << c.Name; }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The bench's work folder gets name: head, a hole of holeBytes (NULs the file system does not
// store), then tail.
inline void WriteSparse(const TZlBench& bench, const std::string& name, const std::string& head,
                        std::uint64_t holeBytes, const std::string& tail) {
  const fs::path path = bench.Work() / name;
  WriteWholeFile(path, head);
  fs::resize_file(path, head.size() + holeBytes);
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << tail;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// True when a sparse file keeps its holes here and seeking reports them.
inline bool SparseFilesWork() {
  static const bool work = [] {
    const TTempDir scratch("sparse_probe");
    const fs::path probe = scratch.Write("probe", "x");
    fs::resize_file(probe, std::uintmax_t{1} << 32);
    const int fd = ::open(probe.c_str(), O_RDONLY);
    const off_t data = fd >= 0 ? ::lseek(fd, off_t{1} << 20, SEEK_DATA) : 0;
    const bool reported = data < 0 && errno == ENXIO;
    if (fd >= 0) ::close(fd);
    return reported;
  }();
  return work;
}

// The tail of a giant target: a record after it, holding kProbe at 5d.
inline const std::string kAfterGiant = "\n>after\nTTTT" + kProbe + "\n";
inline const std::vector<std::string> kAfterGiantBlock = {
    ">after", "24", "big.fa", kExactRecord.substr(0, 4) + kProbe + "\\5d\\TGATCCGTAAGCCTAGGATC\\-25.78\\"};
inline constexpr const char* kTestLimit = "ZL5CMDL_TEST_MAX_TARGET_LENGTH=1000000";

// The body of a run whose giant first record was refused: its block empty, the record after it
// searched, then the usual fragment target.
inline void ExpectGiantRefused(const std::vector<std::string>& body) {
  std::vector<std::string> expected = {">big", "0", "big.fa"};
  expected.insert(expected.end(), kAfterGiantBlock.begin(), kAfterGiantBlock.end());
  const std::vector<std::string> fragment = FragmentBlock({kExactRecord});
  expected.insert(expected.end(), fragment.begin(), fragment.end());
  EXPECT_EQ(body, expected);
}

// A deterministic stretch of every byte value.
inline std::string Garbage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// text as one gzip member, cut after half its bytes: damaged compressed data.
inline std::string HalfOfGzip(const std::string& text) {
  const std::string whole = testutil::Gzip(text);
  return whole.substr(0, whole.size() / 2);
}

inline std::string Energy(const std::string& from, const std::string& to, const char* file) {
  std::string text = ReadWholeFile(fs::path(DNASUITE_ENERGY_DIR) / file);
  const std::size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("no " + from + " in " + file);
  return text.replace(at, from.size(), to);
}

// Why case c cannot run here, or "" when it can.
inline std::string SkipReason(const TCase& c) {
  if (c.NeedsPermissions && PermissionsIgnored()) return "file permissions do not bind this user";
  if (c.AddressSpace > 0 && kAddressSanitizer) return "the address sanitizer needs more address space";
  if (c.NeedsSparseFiles && !SparseFilesWork()) return "no sparse files with reported holes here";
  return "";
}

// Runs case c on a bench of its own: its message, its status, and nothing else written.
inline void RunCase(const TCase& c) {
  using ::testing::HasSubstr;
  if (const std::string why = SkipReason(c); !why.empty()) GTEST_SKIP() << why;
  TZlBench bench;
  if (c.Setup) c.Setup(bench);
  std::vector<std::string> argv = {bench.Exe().string(), "-PROBEFILE", "probes.txt", "-TARGETLIST",
                                   "targets.txt",        "-OUTFILE",   "results.txt"};
  argv.insert(argv.end(), c.Args.begin(), c.Args.end());
  const auto binBefore = Snapshot(bench.Bin());
  const auto workBefore = Snapshot(bench.Work());

  const TCommandResult run = RunCommand(argv, {.WorkDir = bench.Work(),
                                               .Environment = c.Environment,
                                               .AddressSpace = c.AddressSpace,
                                               .StackSize = c.StackSize});

  EXPECT_EQ(run.ExitStatus, c.Status) << run.Output << run.Errors;
  for (const std::string& message : c.Messages) EXPECT_THAT(run.Output, HasSubstr(message));
  // Standard error is not a terminal: nothing there but warnings.
  if (c.Warnings.empty()) {
    EXPECT_EQ(run.Errors, "");
  }
  for (const std::string& warning : c.Warnings) EXPECT_THAT(run.Errors, HasSubstr(warning));
  if (c.Status == 2) {
    EXPECT_THAT(run.Output, HasSubstr("Syntax: ")) << "the help text after a usage error";
  }

  // Nothing written but the results file; no input changed.
  EXPECT_EQ(Snapshot(bench.Bin()), binBefore);
  auto workAfter = Snapshot(bench.Work());
  if (!c.ResultsFile.empty()) {
    ASSERT_EQ(workAfter.count(c.ResultsFile), 1u) << "no results file";
    const std::string results = ReadWholeFile(bench.Work() / c.ResultsFile);
    workAfter.erase(c.ResultsFile);
    if (c.CheckBody) c.CheckBody(Body(results));
  }
  EXPECT_EQ(workAfter, workBefore);
}

// The test every table instantiates (in ZlBench.cpp).
class ZlHostile : public ::testing::TestWithParam<TCase> {};

}  // namespace dnasuite::hostile
