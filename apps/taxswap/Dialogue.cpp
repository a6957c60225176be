/*
 * Drives one taxswap run. RunOptions handles the command line first; RunDialogue then prints the
 * banner and asks its four questions in a fixed order, passing each answer to LeerDND,
 * ReemplazarNombres and GrabarDND. Every answer and every typed text is read through one
 * TConsoleInput, so input piped in is consumed in the order the questions take it. Failures travel
 * as exceptions to the single try block in RunDialogue, which turns each kind into a message
 * through Report and an exit status. Warnings about the renaming go separately to err through
 * Warn.
 */
#include "Dialogue.h"

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ConsoleInput.h"
#include "TaxSwap.h"
#include "textutil/Suite.h"

namespace dnasuite {

namespace {

constexpr std::string_view kProgramLine =
    "TaxSwap: Program for renaming taxa in phylogenetic tres and other files";
constexpr std::string_view kVersionLine = "Version 1.0.1";
constexpr std::string_view kAuthorLine = "Written by the Quorvane suite developers, 2003-2025";

#if defined(__clang__)
constexpr std::string_view kBuildLine = "Built with Clang " __clang_version__;
#elif defined(__GNUC__)
constexpr std::string_view kBuildLine = "Built with GCC " __VERSION__;
#else
constexpr std::string_view kBuildLine = "Built with a C++20 compiler";
#endif

// Thrown when ReadLine or ReadCharacter gives nullopt; for the question "delimiter character" the
// message reads "The input ended before the delimiter character was given".
class TInputEnded : public std::runtime_error {
 public:
  explicit TInputEnded(const std::string& question)
      : std::runtime_error("The input ended before the " + question + " was given") {}
};

// Questions are written without a line end; the answer follows on the same console line.
void Prompt(std::ostream& out, std::string_view question) {
  out << question;
  // Flushing makes the question visible before the read blocks, and FlushConsole throws TFileError
  // when out cannot be written, so the run stops instead of waiting for an answer.
  FlushConsole(out);
}

// question only feeds the error message; the answer is the whole line without its line end.
std::string Answer(TConsoleInput& console, const std::string& question) {
  std::optional<std::string> line = console.ReadLine();
  if (!line) throw TInputEnded(question);
  return std::move(*line);
}

void Report(std::ostream& out, std::ostream& err, const char* message) {
  out << message << '\n';
  out.flush();
  // The message goes to err only when out failed, so a working console shows it once and a broken
  // one still gets it somewhere.
  if (!out) err << "taxswap: " << message << '\n';
}

// Keys shown by name in the warning about partial matches; the rest are counted.
constexpr std::size_t kKeysNamed = 5;
// A key longer than this is shown cut, at a UTF-8 character boundary.
constexpr std::size_t kShownLength = 40;

void ShowKey(std::ostream& err, std::string_view key) {
  if (key.size() <= kShownLength) {
    err << '"' << key << '"';
    return;
  }
  // Steps back over UTF-8 continuation bytes (10xxxxxx) so the cut lands on a lead byte: if a
  // two-byte character starts at byte 39, key[40] is its tail and cut becomes 39.
  std::size_t cut = kShownLength;
  while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0u) == 0x80u) --cut;
  err << '"' << key.substr(0, cut) << "...\"";
}

void Warn(const TRenamingWarnings& warnings, std::ostream& err) {
  const std::vector<std::string>& keys = warnings.KeysInsideNames;
  if (!keys.empty()) {
    err << "taxswap: warning: " << keys.size() << (keys.size() == 1 ? " key" : " keys")
        << " also renamed part of a longer name or a number (such as a branch length): ";
    for (std::size_t i = 0; i < keys.size() && i < kKeysNamed; ++i) {
      if (i > 0) err << ", ";
      ShowKey(err, keys[i]);
    }
    // With 7 keys, 5 are shown by name followed by " and 2 more".
    if (keys.size() > kKeysNamed) err << " and " << keys.size() - kKeysNamed << " more";
    err << "\ntaxswap: to rename whole taxon names only, run taxswap --whole-names (or -w)\n";
  }
  // LineNumber counts from 1, so 0 means no quote or comment was left open.
  if (warnings.UnclosedLine > 0) {
    err << "taxswap: warning: " << (warnings.Unclosed == '[' ? "the comment [ opened" : "the quote opened")
        << " on line " << warnings.UnclosedLine
        << " of the tree is never closed; no names after it were renamed\n";
  }
  err.flush();
}

}  // namespace

const char* TaxSwapUsage() {
  return "Usage: taxswap [--whole-names | -w]\n"
         "       taxswap --help | -h | --version\n"
         "Renames the taxa of a tree file (or any text file) from a file of name associations.\n"
         "The program asks four questions on the console and reads the answers from standard\n"
         "input: the tree file, the association file, the delimiter character and the output\n"
         "file. An empty answer for a file reads that text from standard input (up to a Ctrl-Z)\n"
         "or, for the output, writes to standard output.\n"
         "\n"
         "By default a key is replaced wherever its characters occur, also inside longer names\n"
         "and branch lengths (key t1 changes t10 too); a warning names the keys that did so.\n"
         "  -w, --whole-names  match keys only as whole taxon names of a Newick tree: a name\n"
         "                     runs between ( ) , : ; [ ] and blanks, a quoted name 'like this'\n"
         "                     is matched without its quotes, branch lengths and [comments] are\n"
         "                     never renamed, and a new name with blanks, punctuation or quotes\n"
         "                     is written between single quotes.\n";
}

std::optional<int> RunOptions(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                              TTaxSwapOptions& options) {
  for (const std::string& arg : args) {
    // Help and version are checked in a pass of their own, so they win wherever they stand, even
    // after -w or unknown arguments; the first one found decides.
    if (arg == "--help" || arg == "-h" || arg == "--version") {
      out << (arg == "--version" ? VersionLine("taxswap") + '\n' : std::string(TaxSwapUsage()));
      out.flush();
      // A write failure on out gives kExitFileError even here.
      return out ? kExitDone : kExitFileError;
    }
  }
  bool ignored = false;
  for (const std::string& arg : args) {
    if (arg == "--whole-names" || arg == "-w") {
      options.WholeNames = true;
    } else {
      ignored = true;
    }
  }
  // One note covers all ignored arguments, however many there are.
  if (ignored)
    err << "taxswap: command-line arguments other than --whole-names (-w) are not used (see taxswap --help); "
           "the dialogue asks for the files\n";
  return std::nullopt;
}

int RunDialogue(std::istream& in, std::ostream& out, std::ostream& err, const TTaxSwapOptions& options) {
  TConsoleInput console(in);
  try {
    out << kSuiteTitleLine << '\n'
        << kProgramLine << '\n'
        << kVersionLine << '\n'
        << kAuthorLine << '\n'
        << kBuildLine << '\n';

    Prompt(out, "Name of the tree file: ");
    const std::string treeFileName = Answer(console, "name of the tree file");
    // Read before the next question, so a missing tree file stops the run here.
    std::string dndFile;
    // An empty answer makes LeerDND read the tree text from this same console up to a Ctrl-Z.
    LeerDND(treeFileName, dndFile, console);

    Prompt(out, "File containing name associations:");
    const std::string keyList = Answer(console, "name of the association file");

    Prompt(out, "Delimiter character: ");
    // ReadCharacter keeps only the first character of the line (a whole UTF-8 character when
    // valid); an empty line gives LF or CR as the delimiter.
    const std::optional<std::string> delimiter = console.ReadCharacter();
    if (!delimiter) throw TInputEnded("delimiter character");

    // ReemplazarNombres reads the association file (or console text) and writes one "Searching ...
    // hits" line per association on out.
    const TRenamingWarnings warnings =
        ReemplazarNombres(keyList, dndFile, *delimiter,
                          options.WholeNames ? TKeyMatching::WholeNames : TKeyMatching::Text, console, out);
    Warn(warnings, err);

    Prompt(out, " Name of the modified tree file: ");
    const std::string newTree = Answer(console, "name of the modified tree file");
    // An empty name writes the changed text to out after the transcript.
    GrabarDND(newTree, dndFile, out);
    FlushConsole(out);
    return kExitDone;
  } catch (const TInputEnded& e) {
    Report(out, err, e.what());
    return kExitInputEnded;
  } catch (const TConsoleReadError& e) {
    // No answer can come: the same outcome as input that ends before one.
    Report(out, err, e.what());
    return kExitInputEnded;
  } catch (const TFileError& e) {
    Report(out, err, e.what());
    return kExitFileError;
  } catch (const std::bad_alloc&) {
    Report(out, err, "Not enough memory for the texts of this run");
    return kExitFileError;
  }
}

}  // namespace dnasuite
