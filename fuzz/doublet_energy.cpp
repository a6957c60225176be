// The doublet model's energy file: read arbitrary text, write the tables back, read them again.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "thermo/OligoDoublet.h"

using namespace dnasuite;

namespace {

// A value written with two decimals and read back: within half a unit of the last decimal,
// widened by the double's own precision for large values.
bool SameToTwoDecimals(double read, double again) {
  return std::fabs(read - again) <= 0.005 + 1e-12 * std::fabs(read);
}

bool SameEnergies(const TEnergies& a, const TEnergies& b) {
  return SameToTwoDecimals(a.Enthalpy, b.Enthalpy) && SameToTwoDecimals(a.Entropy, b.Entropy) &&
         SameToTwoDecimals(a.Gibbs, b.Gibbs);
}

std::string Describe(const TEnergies& e) {
  return std::to_string(e.Enthalpy) + " " + std::to_string(e.Entropy) + " " + std::to_string(e.Gibbs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path =
      fuzz::WriteScratch("doublet.dat", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::unique_ptr<TOligoDoublet> first = TOligoDoublet::Create(path);
  FUZZ_CHECK(first != nullptr, "creation never fails");

  // What was read, written back over the file and read again, is the same to the two
  // decimals written.
  first->SaveEnergies();
  const std::unique_ptr<TOligoDoublet> again = TOligoDoublet::Create(path);
  for (std::size_t row = 0; row < first->TableEnergy().size(); ++row) {
    const TNNEnergies& a = first->TableEnergy()[row];
    const TNNEnergies& b = again->TableEnergy()[row];
    const TEnergies ea{a.Enthalpy, a.Entropy, a.Gibbs};
    const TEnergies eb{b.Enthalpy, b.Entropy, b.Gibbs};
    FUZZ_CHECK(a.NN == b.NN || a.NN.empty(), "row name " + a.NN + " read back as " + b.NN);
    FUZZ_CHECK(SameEnergies(ea, eb), "row " + a.NN + ": " + Describe(ea) + " read back as " + Describe(eb));
  }
  FUZZ_CHECK(SameEnergies(first->InitEnergies().GCend, again->InitEnergies().GCend),
             "GC initiation read back");
  FUZZ_CHECK(SameEnergies(first->InitEnergies().ATend, again->InitEnergies().ATend),
             "AT initiation read back");
  FUZZ_CHECK(SameEnergies(first->SymmetryEner(), again->SymmetryEner()), "symmetry read back");

  // The model with those tables evaluates a duplex without leaving its arrays.
  for (const char* oligo : {"ACGTTGCA", "GATCCTAGGCTTACGGATCA", "A", ""}) {
    again->SetOligonucleotide(oligo);
    (void)again->GetGibbs();
    (void)again->GetTm();
  }
  return 0;
}
