// Doublet nearest-neighbour model of a perfectly paired duplex, with its energy file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "thermo/Conditions.h"
#include "thermo/EnergyFileRead.h"
#include "thermo/OligoClass.h"

namespace dnasuite {

// The ten distinct stacks; row k of the file sits at index k - 1.
using TableNNenergies = std::array<TNNEnergies, 10>;

// Initiation charged for each duplex end closed by a G.C pair and by an A.T pair.
struct TInitEnergies {
  TEnergies GCend;
  TEnergies ATend;
};

// Nearest-neighbour model of a perfect duplex: the sums over the ten stacks of the
// sequence and the melting temperature with initiation, symmetry, salt and strand
// concentration terms (Conditions.h). Construct with Create, which reads the energy file through the
// reader of the object's actual class; the constructor only sets the fields.
class TOligoDoublet : public TOligoClass {
 public:
  static constexpr double R = 1.987;     // gas constant, cal/(K*mol)
  static constexpr double T_O = 273.15;  // 0 degrees C in kelvin

  // Sets Na 0.115, Conc 0.001 and the energy file path; reads nothing.
  explicit TOligoDoublet(std::string fileSrc);
  // A model with its tables read from the doublet energy file fileSrc; a file that
  // cannot be read leaves "Cannot open file <path>" in ReadFaults().
  static std::unique_ptr<TOligoDoublet> Create(const std::string& fileSrc);

  const TableNNenergies& TableEnergy() const { return FTableEnergy; }
  const TInitEnergies& InitEnergies() const { return FInitEnergies; }
  const TEnergies& SymmetryEner() const { return FSymmetryEner; }
  const std::string& EnergyFileSrc() const { return FEnergyFileSrc; }
  // "Cannot open file <path>" for each reading of an energy file that failed, in order.
  // The model writes nothing itself: the program says these where it talks to the user.
  const std::vector<std::string>& ReadFaults() const { return FReadFaults; }

  void OligoComposition() override;
  // Number of ends (0, 1 or 2) whose letter is G or C; 0 for an empty sequence.
  virtual int GetGCsEnd() const;

  // Reads the blank-separated doublet file (ReadDoubletText). A failure to open or read
  // it, or a number that does not convert, adds "Cannot open file <path>" to ReadFaults()
  // and clears the stack table and the initiation energies (the symmetry correction read
  // before it is kept). Never throws.
  void ReadEnergies() override;
  // Writes the tables to EnergyFileSrc(), numbers with two decimals.
  // Throws std::runtime_error when the file cannot be created or written.
  void SaveEnergies() override;
  // Sums of count x stack value over the nearest-neighbour counts; no initiation term.
  double GetEntropy() override;
  double GetEnthalpy() override;
  double GetGibbs() override;
  // The duplex as the melting formulas take it: the stack sums (GetEnthalpy, GetEntropy) with
  // the initiation of its two ends, by the probe's end letters, and for a self-complementary
  // duplex the symmetry term; its length and the G.C share of the probe strand.
  TDuplexEnergy DuplexEnergy();
  // Melting temperature in degrees C at Na() mol/L of sodium and Conc() mol/L of the probe in
  // excess of its target (MeltingTemperature); NaN where the model has no physical answer
  // (its denominator not negative, or a result at or below absolute zero).
  double GetTm() override;

 protected:
  TableNNenergies FTableEnergy;
  TInitEnergies FInitEnergies;
  TEnergies FSymmetryEner;  // correction added for a self-complementary duplex
  int FGCsEnd = 0;          // cleared by OligoComposition; no operation stores a count
  std::string FEnergyFileSrc;
  std::vector<std::string> FReadFaults;

 private:
  // count x value summed over the rows, value picked from each row by `field`.
  double SumOverStacks(double TNNEnergies::*field);
};

}  // namespace dnasuite
