// The smallest concrete oligonucleotide model, for the tests of TOligoClass and the routines
// beside it.
#pragma once

#include <string>

#include "thermo/OligoClass.h"

namespace dnasuite::testing_thermo {

// The smallest concrete model: no energies, and a count of composition runs to show
// that base operations reach an override.
class TTestOligo : public TOligoClass {
 public:
  void OligoComposition() override {
    ++CompositionRuns;
    TOligoClass::OligoComposition();
  }
  void ReadEnergies() override {}
  void SaveEnergies() override {}
  double GetEntropy() override { return 0.0; }
  double GetEnthalpy() override { return 0.0; }
  double GetGibbs() override { return 0.0; }
  double GetTm() override { return 0.0; }

  int CompositionRuns = 0;
};

inline TTestOligo Oligo(const std::string& sequence) {
  TTestOligo oligo;
  oligo.SetOligonucleotide(sequence);
  return oligo;
}

}  // namespace dnasuite::testing_thermo
