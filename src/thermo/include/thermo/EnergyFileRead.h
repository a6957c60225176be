// Reading the energy files: one reader for each kind of file. Each pass over a text gives
// what a model takes from it and what a check of the file finds in it, so the model and the
// check never disagree on how a line splits or what a field holds.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite {

// Enthalpy and free energy in kcal/mol, entropy in cal/(K*mol).
struct TEnergies {
  double Enthalpy = 0.0;
  double Entropy = 0.0;
  double Gibbs = 0.0;
};

// One Watson-Crick stack named by a dinucleotide of one strand, 5'->3' (such as "AA").
struct TNNEnergies {
  std::string NN;
  double Enthalpy = 0.0;
  double Entropy = 0.0;
  double Gibbs = 0.0;
};

// State of a data section while the doublet energy file is read.
enum class TypeDataState : std::uint8_t { OPEN = 0, CLOSE = 1, UNABLE = 2 };

// One finding about an energy file's text.
struct TEnergyFileNote {
  std::size_t Line = 0;  // 1-based line it concerns; 0 for the file as a whole
  std::string What;
};

// What a check found in a text: a fault that makes the file unusable (the first one), and
// warnings about a usable file that may not hold what was meant.
struct TEnergyTextCheck {
  std::optional<TEnergyFileNote> Fault;
  std::vector<TEnergyFileNote> Warnings;
};

// Energy values (kcal/mol, cal/(K mol)) beyond this magnitude mark a damaged file: real ones
// are a few tens at most, and sums over a long duplex must stay finite.
inline constexpr double kEnergyValueLimit = 1e6;

// One line of a mismatch file as the model takes it: the key (four bases, two of one strand
// 5'->3' and the two facing them) and its values.
struct TMismatchStack {
  std::string Key;
  TEnergies Values;
};

// A mismatch file's text. Data lines begin with '>' and split at tabs, blanks removed.
// The model takes every line of at least five fields whose first two fields make a key of
// four bases; a value that is not a number counts 0, fields after the fifth are ignored.
// The check is stricter (see CheckMismatchText in EnergyFileCheck.h).
struct TMismatchTextRead {
  std::vector<TMismatchStack> Stacks;  // in the order of the file
  TEnergyTextCheck Check;
};
TMismatchTextRead ReadMismatchText(std::string_view text);

// The initiation file's text. Data lines begin with '>' and split at tabs. The model takes
// the rows keyed GC, AT and SM of at least four fields, the later row of a key counting; a
// row of those whose numbers do not convert ends its reading (NumberFault), the rows before
// it staying. The check is stricter (see CheckInitText).
struct TInitTextRead {
  std::optional<TEnergies> GCend;
  std::optional<TEnergies> ATend;
  std::optional<TEnergies> Symmetry;  // the SM row
  bool NumberFault = false;
  TEnergyTextCheck Check;
};
TInitTextRead ReadInitText(std::string_view text);

// The doublet file's text: blank-separated, "data <section>" opening the sections NNvalues
// (ten rows), INIvalues (two rows, GC or else AT) and SYMvalues (one row), "!" lines ignored;
// a row is "> name enthalpy entropy gibbs", shorter ones skipped. A number that does not
// convert ends the reading (NumberFault); what was read before it is kept here.
struct TDoubletTextRead {
  std::array<std::optional<TNNEnergies>, 10> Stacks;  // row k of a section at index k - 1
  std::optional<TEnergies> GCend;
  std::optional<TEnergies> ATend;
  std::optional<TEnergies> Symmetry;
  bool NumberFault = false;
};
TDoubletTextRead ReadDoubletText(std::string_view text);

}  // namespace dnasuite
