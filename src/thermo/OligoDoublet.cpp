/*
 * TOligoDoublet reads a sectioned doublet energy file into a stack table, end-initiation energies
 * and a symmetry term, and SaveEnergies writes them back in the same layout. Enthalpy, entropy and
 * free energy are sums over table rows, each weighted by how often the row's dinucleotide class
 * occurs in the sequence (GetRecNN). DuplexEnergy adds one initiation term per end, chosen by
 * whether that end letter is G or C, plus the symmetry term for a self-complementary strand. GetTm
 * hands the result to MeltingTemperature with the stored salt and concentration. Create is the
 * path that loads the file; the constructor alone only stores the path.
 */
#include "thermo/OligoDoublet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

// Two decimals, whole: a double in fixed notation has up to 309 integer digits, and a value
// cut short would read back as another number. The point does not depend on the locale.
std::string FormatNumber(double value) {
  // 400 characters hold the up to 309 integer digits plus sign, point and two decimals.
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  return std::string(buffer, result.ptr);
}

std::string FormatEnergies(double enthalpy, double entropy, double gibbs) {
  return FormatNumber(enthalpy) + " " + FormatNumber(entropy) + " " + FormatNumber(gibbs);
}

// Count of the class a stack name belongs to; nullptr for a name of no class.
const int* StackCount(const TRecNN& counts, std::string_view name) {
  // Each class is named by a dinucleotide or its reverse complement, as in the IncNN table.
  if (name == "AA" || name == "TT") return &counts.NAATT;
  if (name == "CC" || name == "GG") return &counts.NCCGG;
  if (name == "AC" || name == "GT") return &counts.NACGT;
  if (name == "CA" || name == "TG") return &counts.NCATG;
  if (name == "AG" || name == "CT") return &counts.NAGCT;
  if (name == "GA" || name == "TC") return &counts.NGATC;
  if (name == "AT") return &counts.NATAT;
  if (name == "TA") return &counts.NTATA;
  if (name == "CG") return &counts.NCGCG;
  if (name == "GC") return &counts.NGCGC;
  return nullptr;
}

}  // namespace

TOligoDoublet::TOligoDoublet(std::string fileSrc) : FEnergyFileSrc(std::move(fileSrc)) {}

std::unique_ptr<TOligoDoublet> TOligoDoublet::Create(const std::string& fileSrc) {
  auto model = std::make_unique<TOligoDoublet>(fileSrc);
  model->ReadEnergies();
  return model;
}

void TOligoDoublet::OligoComposition() {
  TOligoClass::OligoComposition();
  FGCsEnd = 0;
}

int TOligoDoublet::GetGCsEnd() const {
  const std::size_t reach = std::min(FSequence.size(), static_cast<std::size_t>(FLength));
  if (reach == 0) return 0;
  auto isGC = [](char letter) { return letter == 'G' || letter == 'C'; };
  // The first and last letters are checked, so the result is 0 to 2; for example, "GATC" gives 2,
  // and only uppercase G and C count.
  return (isGC(FSequence[0]) ? 1 : 0) + (isGC(FSequence[reach - 1]) ? 1 : 0);
}

void TOligoDoublet::ReadEnergies() {
  const std::optional<std::string> text = ReadTextFile(FEnergyFileSrc);
  // An unreadable file and a row with a non-number both end in the same fault text and a reset of
  // the table and initiation energies; the symmetry term keeps what was read.
  bool failed = !text;
  if (text) {
    const TDoubletTextRead read = ReadDoubletText(*text);
    for (std::size_t k = 0; k < read.Stacks.size(); ++k)
      if (read.Stacks[k]) FTableEnergy[k] = *read.Stacks[k];
    if (read.GCend) FInitEnergies.GCend = *read.GCend;
    if (read.ATend) FInitEnergies.ATend = *read.ATend;
    if (read.Symmetry) FSymmetryEner = *read.Symmetry;
    failed = read.NumberFault;
  }
  if (failed) {
    FReadFaults.push_back("Cannot open file " + FEnergyFileSrc);
    FTableEnergy = TableNNenergies{};
    FInitEnergies = TInitEnergies{};
  }
}

void TOligoDoublet::SaveEnergies() {
  std::ofstream file(FEnergyFileSrc, std::ios::out | std::ios::trunc);
  // Opening with trunc empties an existing file first; failing to open throws.
  if (!file) throw std::runtime_error("Cannot create file " + FEnergyFileSrc);
  file << "! Comments\n"
       << "columns 4\n"
       << "autor unknown\n"
       << "data NNvalues\n";
  for (const TNNEnergies& row : FTableEnergy) {
    // Each row is "> NN h s g", the layout ReadDoubletText reads back: the name in field 1 and the
    // values in fields 2 to 4.
    file << "> " << row.NN << ' ' << FormatEnergies(row.Enthalpy, row.Entropy, row.Gibbs) << '\n';
  }
  const TEnergies& gc = FInitEnergies.GCend;
  const TEnergies& at = FInitEnergies.ATend;
  const TEnergies& sym = FSymmetryEner;
  file << "! Comments\n"
       << "data INIvalues\n"
       << "> GC " << FormatEnergies(gc.Enthalpy, gc.Entropy, gc.Gibbs) << '\n'
       << "> AT " << FormatEnergies(at.Enthalpy, at.Entropy, at.Gibbs) << '\n'
       << "data SYMvalues\n"
       << "> symmet " << FormatEnergies(sym.Enthalpy, sym.Entropy, sym.Gibbs) << '\n';
  file.flush();
  // The flush happens before this check, so a failed write is reported here rather than lost in
  // the destructor.
  if (!file) throw std::runtime_error("Cannot write file " + FEnergyFileSrc);
}

double TOligoDoublet::SumOverStacks(double TNNEnergies::*field) {
  const TRecNN counts = GetRecNN();
  double sum = 0.0;
  for (const TNNEnergies& row : FTableEnergy) {
    // A row whose name belongs to no class adds nothing; for example, a count of 2 for AA/TT adds
    // twice the AA row.
    if (const int* count = StackCount(counts, row.NN)) sum += *count * (row.*field);
  }
  return sum;
}

double TOligoDoublet::GetEntropy() { return SumOverStacks(&TNNEnergies::Entropy); }

double TOligoDoublet::GetEnthalpy() { return SumOverStacks(&TNNEnergies::Enthalpy); }

double TOligoDoublet::GetGibbs() { return SumOverStacks(&TNNEnergies::Gibbs); }

TDuplexEnergy TOligoDoublet::DuplexEnergy() {
  const int gcEnds = GetGCsEnd();
  TDuplexEnergy duplex;
  // gcEnds says how many of the two ends take the GC term, and the rest take the AT term; G...C
  // gives 2×GCend and 0×ATend.
  duplex.Enthalpy =
      gcEnds * FInitEnergies.GCend.Enthalpy + GetEnthalpy() + (2 - gcEnds) * FInitEnergies.ATend.Enthalpy;
  duplex.Entropy =
      gcEnds * FInitEnergies.GCend.Entropy + GetEntropy() + (2 - gcEnds) * FInitEnergies.ATend.Entropy;
  // A self-complementary strand pairs with itself: the duplex's symmetry costs entropy.
  duplex.SelfComplementary = GetSymmetry() == TypeSymmetry::SELF_COM;
  // Only enthalpy and entropy get the symmetry term; duplex Gibbs is not set here.
  if (duplex.SelfComplementary) {
    duplex.Enthalpy += FSymmetryEner.Enthalpy;
    duplex.Entropy += FSymmetryEner.Entropy;
  }
  duplex.Length = FLength;
  duplex.GCFraction = GetXGC();
  return duplex;
}

double TOligoDoublet::GetTm() {
  TConditions conditions;
  // FNa is passed as the monovalent salt and FConc as the probe concentration.
  conditions.Monovalent = FNa;
  conditions.ProbeConc = FConc;
  return MeltingTemperature(DuplexEnergy(), conditions);
}

}  // namespace dnasuite
