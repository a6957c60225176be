/*
 * Checks three ways of reading text against each other: TLineSplitter cutting a buffer into lines,
 * ReadTextFile returning a whole file or no value, and TInputFile handing out bytes block by
 * block. Each fixture writes its bytes into its own temporary folder and reads them back. ReadAll
 * drives TInputFile's Open and Read loop, so every file is tested both whole and in blocks. Gzip
 * is recognised by the first two bytes, never by the name, and a decompressed text ends at a
 * Ctrl-Z byte just as a plain one does. Damaged or cut-short gzip data makes both readers fail
 * with a reason.
 */
#include "textutil/TextInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/GzipText.h"
#include "common/TempDir.h"

namespace dnasuite {
namespace {

using testutil::Gzip;

// Each line the splitter yields is copied into a std::string, so the result is a plain vector that
// can be compared with EXPECT_EQ.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  TLineSplitter splitter(text);
  std::string_view line;
  while (splitter.Next(line)) out.emplace_back(line);
  return out;
}

// LF, CR and CR LF each end one line, and a final line end adds no empty line after it. LF
// followed by CR is two line ends, so an empty line lies between them. Empty input gives no line,
// while a lone "\n" gives one empty line.
TEST(TLineSplitter, EveryLineEndConvention) {
  using V = std::vector<std::string>;
  EXPECT_EQ(Lines("a\nb\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\rb\r"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(Lines("a\r\n\r\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(Lines("a\n\rb"), (V{"a", "", "b"}));  // LF then CR is two line ends
  EXPECT_EQ(Lines(""), V{});
  EXPECT_EQ(Lines("\n"), V{""});
  EXPECT_EQ(Lines("x"), V{"x"});
}

class ReadTextFileTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order, so folder must come before dir, which is taken
  // from it.
  testutil::TTempDir folder{"textinput"};
  std::filesystem::path dir = folder.Path();
  std::string Write(const std::string& name, const std::string& bytes) { return folder.Write(name, bytes); }
};

TEST_F(ReadTextFileTest, CutsAtCtrlZ) {
  // Only the bytes before the Ctrl-Z byte are returned, and the "ef" after it is dropped. An empty
  // file gives an empty string, not a failure.
  EXPECT_EQ(ReadTextFile(Write("z", std::string("ab\ncd\x1a" "ef"))), "ab\ncd");
  EXPECT_EQ(ReadTextFile(Write("e", "")), "");
}

TEST_F(ReadTextFileTest, LargeFileReadWhole) {
  // The size is 3 MiB plus 17 bytes and has a single line end at the 2 MiB mark; the file must
  // come back byte for byte.
  std::string big(3 * 1024 * 1024 + 17, 'A');
  big[2 * 1024 * 1024] = '\n';
  EXPECT_EQ(ReadTextFile(Write("big", big)), big);
}

TEST_F(ReadTextFileTest, MissingFileOrDirectoryIsUnreadable) {
  std::string reason;
  // ReadTextFile's result converts to false when reading fails. A missing path and a directory
  // both fail with a reason, and for the directory the reason must name it as one.
  EXPECT_FALSE(ReadTextFile((dir / "missing").string(), &reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_FALSE(ReadTextFile(dir.string(), &reason));
  EXPECT_NE(reason.find("directory"), std::string::npos);
}

// A FASTA-like text of several megabytes with every line-end convention in it.
const std::string& GenomeLikeText() {
  // The text is built once, on first use, by the static lambda, and the fixed seed gives the same
  // bases on every run. After a CR LF header come 25000 lines of 70 letters (1,750,000 bases),
  // whose line ends cycle through LF, CR LF and CR.
  static const std::string genome = [] {
    std::mt19937 random(20240607);
    std::string text = ">chr1 synthetic\r\n";
    const char* ends[] = {"\n", "\r\n", "\r"};
    for (int line = 0; line < 25000; ++line) {
      for (int i = 0; i < 70; ++i) text += "ACGTN"[random() % 5];
      text += ends[line % 3];
    }
    return text;
  }();
  return genome;
}

class CompressedInputTest : public ::testing::Test {
 protected:
  testutil::TTempDir folder{"textinput_gz"};
  std::filesystem::path dir = folder.Path();
  std::string Write(const std::string& name, const std::string& bytes) { return folder.Write(name, bytes); }
  // Everything TInputFile hands out for path, read in blocks of blockSize.
  static std::string ReadAll(const std::string& path, std::size_t blockSize, std::string* error = nullptr) {
    TInputFile file;
    if (!file.Open(path)) {
      if (error) *error = file.Error();
      return "<open failed>";
    }
    std::string text;
    std::vector<char> block(blockSize);
    for (;;) {
      const std::ptrdiff_t got = file.Read(block.data(), block.size());
      // A negative count is a failure and zero is the end. The two marker strings let a test tell
      // a failed open from a failed read.
      if (got < 0) {
        if (error) *error = file.Error();
        return "<read failed>";
      }
      if (got == 0) return text;
      text.append(block.data(), static_cast<std::size_t>(got));
    }
  }
};

TEST_F(CompressedInputTest, ReadsAsTheDecompressedText) {
  const std::string text = GenomeLikeText();
  // The name plays no part: the first bytes decide.
  const std::string gz = Write("genome.txt", Gzip(text));
  // A plain file named .gz is still read as plain text.
  const std::string plain = Write("plain.gz", text);
  EXPECT_EQ(ReadTextFile(gz), text);
  EXPECT_EQ(ReadTextFile(plain), text);
  EXPECT_EQ(ReadAll(gz, 65536), text);
  // This 3 MiB block is larger than the whole text, so one Read may return all of it.
  EXPECT_EQ(ReadAll(gz, std::size_t{3} << 20), text);
  EXPECT_EQ(ReadAll(plain, 65536), text);
  // Tiny reads on a shorter text: a CR LF split between two reads, inflate stopping anywhere.
  const std::string part = text.substr(0, 30000);
  const std::string partGz = Write("part.gz", Gzip(part));
  for (const std::size_t blockSize : {1, 2, 7}) {
    SCOPED_TRACE(blockSize);
    EXPECT_EQ(ReadAll(partGz, blockSize), part);
  }
  // A single TInputFile is reopened on a second path, and IsCompressed follows the file now open.
  TInputFile file;
  ASSERT_TRUE(file.Open(gz));
  EXPECT_TRUE(file.IsCompressed());
  EXPECT_EQ(file.SizeHint(), text.size());  // the trailer's size, for reserving memory
  ASSERT_TRUE(file.Open(plain));
  EXPECT_FALSE(file.IsCompressed());
}

TEST_F(CompressedInputTest, ConcatenatedMembersReadAsOneText) {
  // The three members, the middle one empty, decompress into one text. Reading in 3-byte blocks
  // makes reads cross the member boundaries.
  const std::string path = Write("members.gz", Gzip(">t\nACGT\n") + Gzip("") + Gzip("TTGA\n"));
  EXPECT_EQ(ReadTextFile(path), ">t\nACGT\nTTGA\n");
  EXPECT_EQ(ReadAll(path, 3), ">t\nACGT\nTTGA\n");
}

TEST_F(CompressedInputTest, CtrlZEndsTheDecompressedTextAsAPlainOne) {
  const std::string text = std::string("ab\ncd\x1a") + "ef\n";
  EXPECT_EQ(ReadTextFile(Write("z.gz", Gzip(text))), "ab\ncd");
  EXPECT_EQ(ReadTextFile(Write("z", text)), "ab\ncd");
}

TEST_F(CompressedInputTest, DamagedOrCutShortDataIsAReadError) {
  // The asserted size keeps bytes 200 to 259 and the 8-byte gzip trailer (CRC-32, then the length)
  // apart inside the data.
  const std::string whole = Gzip(GenomeLikeText().substr(0, 200000));
  ASSERT_GT(whole.size(), 1000u);
  std::string badData = whole;
  // Bytes 200 to 259, inside the deflate stream, are flipped.
  for (std::size_t i = 200; i < 260; ++i) badData[i] = static_cast<char>(badData[i] ^ 0x5a);
  std::string badCheck = whole;
  badCheck[whole.size() - 6] = static_cast<char>(badCheck[whole.size() - 6] ^ 1);  // in the CRC
  std::string badSize = whole;
  badSize[whole.size() - 1] = static_cast<char>(badSize[whole.size() - 1] ^ 1);  // in the length
  const struct {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"magic bytes only", whole.substr(0, 2), "ends early"},
      {"header only", whole.substr(0, 10), "ends early"},
      {"cut in the middle", whole.substr(0, whole.size() / 2), "ends early"},
      {"last trailer byte missing", whole.substr(0, whole.size() - 1), "ends early"},
      {"damaged deflate data", badData, "damaged"},
      {"wrong checksum", badCheck, "damaged"},
      {"wrong length", badSize, "damaged"},
      {"not gzip after 1f 8b", "\x1f\x8b garbage that is no header", "damaged"},
      {"junk after the member", whole + "junk", "damaged"},
      {"second member cut short", whole + whole.substr(0, 40), "ends early"},
  };
  // Each case overwrites the same bad.gz. ReadTextFile's reason must contain "ends early" for data
  // that is cut short and "damaged" for data that is corrupt, and the block reader must fail as
  // well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = Write("bad.gz", c.bytes);
    std::string reason;
    EXPECT_EQ(ReadTextFile(path, &reason), std::nullopt);
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    std::string error;
    EXPECT_EQ(ReadAll(path, 65536, &error), "<read failed>");
    EXPECT_FALSE(error.empty());
  }
}

TEST_F(CompressedInputTest, OnlyBothMagicBytesMarkACompressedFile) {
  // The cases are a lone 1f, 1f followed by text, the two bytes in the wrong order, and 1f 8b
  // starting at the second byte. All of them are plain files, and SizeHint is then the file's own
  // size.
  const std::string cases[] = {std::string("\x1f"), std::string("\x1f") + "ACGT\n",
                               std::string("\x8b\x1f") + "x", std::string("\x1f\x1f\x8b")};
  for (const std::string& bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    const std::string path = Write("plain", bytes);
    EXPECT_EQ(ReadTextFile(path), bytes);
    EXPECT_EQ(ReadAll(path, 1), bytes);
    TInputFile file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_FALSE(file.IsCompressed());
    EXPECT_EQ(file.SizeHint(), bytes.size());
  }
}

TEST_F(CompressedInputTest, MovedFileKeepsReading) {
  const std::string text = GenomeLikeText().substr(0, 100000);
  TInputFile first;
  ASSERT_TRUE(first.Open(Write("m.gz", Gzip(text))));
  char head[10];
  ASSERT_EQ(first.Read(head, sizeof head), 10);
  // The move carries the half-read decompression over, and the moved-from object is no longer
  // open.
  TInputFile second(std::move(first));
  EXPECT_FALSE(first.IsOpen());
  std::string rest(text.size(), '\0');
  std::size_t done = 0;
  // Reading stops when Read returns zero or less. The buffer holds the whole text, so the
  // remaining space never goes negative.
  for (std::ptrdiff_t got; (got = second.Read(rest.data() + done, rest.size() - done)) > 0;)
    done += static_cast<std::size_t>(got);
  EXPECT_EQ(std::string(head, 10) + rest.substr(0, done), text);
}

// A small regular file is read whole when opened; around that size, plain or compressed, read
// in blocks of any size, moved half-read, or read on after a seek, it gives the same bytes.
TEST_F(CompressedInputTest, SmallFilesReadWholeAtOpenGiveTheSameBytes) {
  // The sizes are empty, tiny, at and on either side of 65536, and one well above.
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{65535},
                                 std::size_t{65536}, std::size_t{65537}, std::size_t{300000}}) {
    SCOPED_TRACE(size);
    const std::string text = GenomeLikeText().substr(0, size);
    const std::string plain = Write("small.fa", text);
    const std::string gz = Write("small.gz", Gzip(text));
    for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      EXPECT_EQ(ReadAll(plain, block), text) << block;
      EXPECT_EQ(ReadAll(gz, block), text) << block;
    }
    // The positioned reads below consume 8 bytes, so sizes under 10 skip them.
    if (size < 10) continue;
    TInputFile first;
    ASSERT_TRUE(first.Open(plain));
    char head[5];
    ASSERT_EQ(first.Read(head, sizeof head), 5);
    // Offset counts the bytes handed out and is carried over by the move.
    EXPECT_EQ(first.Offset(), 5);
    TInputFile file(std::move(first));
    EXPECT_EQ(file.Offset(), 5);
    std::string rest(size, '\0');
    ASSERT_EQ(file.Read(rest.data(), 3), 3);
    EXPECT_EQ(std::string(head, 5) + rest.substr(0, 3), text.substr(0, 8));
    // After 8 bytes have been read, Seek(2) goes back, so the rest must equal the text from byte 2
    // on.
    ASSERT_TRUE(file.Seek(2));
    std::size_t done = 0;
    for (std::ptrdiff_t got; (got = file.Read(rest.data() + done, rest.size() - done)) > 0;)
      done += static_cast<std::size_t>(got);
    EXPECT_EQ(rest.substr(0, done), text.substr(2));
  }
}

}  // namespace
}  // namespace dnasuite
