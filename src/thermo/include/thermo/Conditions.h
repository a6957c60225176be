// The conditions of an experiment and what they make of a duplex's nearest-neighbour totals:
// its melting temperature, its free energy at the hybridization temperature and the share of
// the strands it binds.
#pragma once

#include <cmath>
#include <limits>

namespace dnasuite {

// The conditions of a hybridization: concentrations in mol/L, co-solvents in % v/v, the
// temperature in degrees C.
struct TConditions {
  double Monovalent = 0.115;  // Na+ (or K+ ...) ions
  double Magnesium = 0.0;     // Mg2+, of which dNTPs hold part
  double DNTP = 0.0;
  double ProbeConc = 2.5e-7;
  double TargetConc = 0.0;  // 0: a target at trace level, the probe in excess
  double Formamide = 0.0;
  double DMSO = 0.0;
  double Temperature = 37.0;  // of the hybridization, for the free energy and the bound share

  bool operator==(const TConditions&) const = default;
};

// The values one condition may take: a finite number from Low (or above it, when LowOpen) to
// High. The programs that read conditions share these bounds and word their own messages.
struct TConditionBounds {
  double Low;
  double High;
  bool LowOpen;

  bool Admits(double value) const {
    return std::isfinite(value) && (LowOpen ? value > Low : value >= Low) && value <= High;
  }
};

inline constexpr double kNoConditionLimit = std::numeric_limits<double>::max();
inline constexpr TConditionBounds kConcentrationBounds = {0.0, kNoConditionLimit, false};
inline constexpr TConditionBounds kPositiveConcentrationBounds = {0.0, kNoConditionLimit, true};
inline constexpr TConditionBounds kPercentageBounds = {0.0, 100.0, false};
inline constexpr TConditionBounds kTemperatureBounds = {-50.0, 150.0, false};

// True when the conditions hold some cation to screen the strands' charges: monovalent ions or
// magnesium. Without either the salt corrections have no value.
inline bool HasCations(const TConditions& conditions) {
  return conditions.Monovalent > 0.0 || conditions.Magnesium > 0.0;
}

// A duplex as the formulas take it: its totals at 1 M Na+, initiation included, and for a
// self-complementary duplex the symmetry term.
struct TDuplexEnergy {
  double Enthalpy = 0.0;    // kcal/mol
  double Entropy = 0.0;     // cal/(K mol)
  int Length = 0;           // base pairs
  double GCFraction = 0.0;  // of the probe strand, 0 to 1
  bool SelfComplementary = false;
};

// A duplex under the conditions; NaN where the model names no value (see MeltingTemperature).
struct TDuplexState {
  double Tm = std::numeric_limits<double>::quiet_NaN();       // degrees C
  double DeltaGT = std::numeric_limits<double>::quiet_NaN();  // kcal/mol at the hybridization temperature
  double Bound = std::numeric_limits<double>::quiet_NaN();    // 0 to 1
};

inline constexpr double kGasConstant = 1.987;  // cal/(K mol)
inline constexpr double kZeroCelsius = 273.15;

// The Mg2+ (mol/L) that dntp mol/L of dNTPs leave free, their association constant 3e4 /M.
double FreeMagnesium(double magnesium, double dntp);

// C of Tm = dH / (dS + R ln C): a self-complementary strand pairs with itself at its whole
// concentration; otherwise the more concentrated strand less half of the other, so that at Tm
// half of the less concentrated strand is bound.
double EffectiveConcentration(const TConditions& conditions, bool selfComplementary);

// Degrees C that the co-solvents take off a melting temperature: 0.65 per % formamide and
// 0.75 per % DMSO.
double SolventShift(const TConditions& conditions);

// 1/Tm(salt) - 1/Tm(1 M Na+) (1/K) for a duplex of length base pairs whose probe strand has
// gcFraction G and C, in the magnesium and monovalent ions of the conditions (Owczarzy 2008,
// with Owczarzy 2004 where the monovalent ions dominate). NaN for a duplex shorter than 2.
double MagnesiumCorrection(const TConditions& conditions, int length, double gcFraction);

// The melting temperature (degrees C) under the conditions: the salt enters the entropy
// (0.368 (L - 1) ln [Mon+]) without magnesium, through MagnesiumCorrection with it; then the
// strand concentrations, then the co-solvents. NaN where the formula names no temperature at
// which the duplex melts: an enthalpy or a denominator that is not negative, a result at or
// below absolute zero.
double MeltingTemperature(const TDuplexEnergy& duplex, const TConditions& conditions);

// The equilibrium share of the less concentrated strand in duplex (of a self-complementary
// strand, of its strands) when the duplex's free energy is deltaG kcal/mol at kelvin; 0.5 at
// deltaG = R T ln C (EffectiveConcentration), that is at the melting temperature.
double BoundFraction(double deltaG, double kelvin, const TConditions& conditions, bool selfComplementary);

// Tm, free energy and bound share at the conditions' temperature. The co-solvents lower the
// melting temperature, so the duplex at temperature T behaves as one without them at
// T + SolventShift; the free energy there is dH - T dS_eff, dS_eff the entropy that gives the
// melting temperature with the salt taken in. Each is NaN when the melting temperature is.
TDuplexState DuplexState(const TDuplexEnergy& duplex, const TConditions& conditions);

}  // namespace dnasuite
