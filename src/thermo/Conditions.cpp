#include "thermo/Conditions.h"

#include <cmath>

namespace dnasuite {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The sums carry floating point's rounding: one that is 0 in the energy files' decimals comes
// out a few units of its last place either side of 0, and below it would make a Tm of 1e19
// degrees or of -273.15. Within kZeroSum of 0 a sum counts as 0.
constexpr double kZeroSum = 1e-9;

// 1000 dH / (dS + R ln C) in kelvin, or NaN where the formula describes no duplex that forms on
// cooling: a denominator that is not negative (a one-base duplex whose end terms outweigh its
// stacks, an absurd salt or strand concentration), an enthalpy that is not negative, or a
// result at or below absolute zero.
double TwoStateKelvin(double enthalpy, double entropy, double concentration) {
  const double denominator = entropy + kGasConstant * std::log(concentration);
  if (!(denominator < -kZeroSum) || !(enthalpy < -kZeroSum)) return kNaN;
  const double kelvin = enthalpy * 1000.0 / denominator;
  return kelvin > 0.0 && std::isfinite(kelvin) ? kelvin : kNaN;
}

// The melting temperature in kelvin with the salt and the strand concentrations taken in, the
// co-solvents not.
double SaltKelvin(const TDuplexEnergy& duplex, const TConditions& conditions) {
  const double concentration = EffectiveConcentration(conditions, duplex.SelfComplementary);
  if (conditions.Magnesium > 0.0) {
    const double oneMolar = TwoStateKelvin(duplex.Enthalpy, duplex.Entropy, concentration);
    const double inverse = 1.0 / oneMolar + MagnesiumCorrection(conditions, duplex.Length, duplex.GCFraction);
    return inverse > 0.0 && std::isfinite(inverse) ? 1.0 / inverse : kNaN;
  }
  const double salt = 0.368 * (duplex.Length - 1) * std::log(conditions.Monovalent);
  return TwoStateKelvin(duplex.Enthalpy, duplex.Entropy + salt, concentration);
}

}  // namespace

double FreeMagnesium(double magnesium, double dntp) {
  if (!(dntp > 0.0)) return magnesium;
  // x free of M total, dNTP-bound Mg = M - x: ka x (dntp - (M - x)) = M - x, so
  // ka x^2 + b x - M = 0 with b = 1 + ka (dntp - M). Its positive root, written in the form
  // that subtracts no two close numbers whatever the sign of b.
  constexpr double ka = 3e4;
  const double b = 1.0 + ka * (dntp - magnesium);
  const double root = std::sqrt(b * b + 4.0 * ka * magnesium);
  return b >= 0.0 ? 2.0 * magnesium / (b + root) : (root - b) / (2.0 * ka);
}

double EffectiveConcentration(const TConditions& conditions, bool selfComplementary) {
  const double probe = conditions.ProbeConc;
  const double target = conditions.TargetConc;
  if (selfComplementary) return probe;
  return probe >= target ? probe - target / 2.0 : target - probe / 2.0;
}

double SolventShift(const TConditions& conditions) {
  return 0.65 * conditions.Formamide + 0.75 * conditions.DMSO;
}

double MagnesiumCorrection(const TConditions& conditions, int length, double gcFraction) {
  if (length < 2) return kNaN;
  const double monovalent = conditions.Monovalent;
  const double magnesium = FreeMagnesium(conditions.Magnesium, conditions.DNTP);
  const double lnMg = std::log(magnesium);
  double a = 3.92e-5;
  const double b = -9.11e-6;
  const double c = 6.26e-5;
  double d = 1.42e-5;
  const double e = -4.82e-4;
  const double f = 5.25e-4;
  double g = 8.31e-5;
  if (monovalent > 0.0) {
    const double lnMon = std::log(monovalent);
    const double ratio = std::sqrt(magnesium) / monovalent;
    // The monovalent ions dominate: their own correction, magnesium left out.
    if (ratio < 0.22) return (4.29 * gcFraction - 3.95) * 1e-5 * lnMon + 9.40e-6 * lnMon * lnMon;
    // Both compete: three of the magnesium terms follow the monovalent ions.
    if (ratio < 6.0) {
      a = 3.92e-5 * (0.843 - 0.352 * std::sqrt(monovalent) * lnMon);
      d = 1.42e-5 * (1.279 - 4.03e-3 * lnMon - 8.03e-3 * lnMon * lnMon);
      g = 8.31e-5 * (0.486 - 0.258 * lnMon + 5.25e-3 * lnMon * lnMon * lnMon);
    }
  }
  return a + b * lnMg + gcFraction * (c + d * lnMg) + (e + f * lnMg + g * lnMg * lnMg) / (2.0 * (length - 1));
}

double MeltingTemperature(const TDuplexEnergy& duplex, const TConditions& conditions) {
  return SaltKelvin(duplex, conditions) - kZeroCelsius - SolventShift(conditions);
}

double BoundFraction(double deltaG, double kelvin, const TConditions& conditions, bool selfComplementary) {
  if (!(kelvin > 0.0) || std::isnan(deltaG)) return kNaN;
  // 1/K, the dissociation constant: it overflows to infinity (nothing bound) or underflows to
  // 0 (all bound) where K would do the opposite, and the roots below take both.
  const double inverse = std::exp(deltaG * 1000.0 / (kGasConstant * kelvin));
  const double probe = conditions.ProbeConc;
  const double target = conditions.TargetConc;
  if (selfComplementary) {
    // D duplexes of a strand at total Cp: K (Cp - 2D)^2 = D; the share bound is 2D / Cp.
    return 4.0 * probe / (4.0 * probe + inverse + std::sqrt(inverse * (8.0 * probe + inverse)));
  }
  if (!(target > 0.0)) return probe / (inverse + probe);
  // K = D / ((Cp - D)(Ct - D)): D^2 - s D + Cp Ct = 0, s = Cp + Ct + 1/K; its smaller root,
  // with the discriminant written as a sum.
  const double sum = probe + target + inverse;
  const double difference = probe - target;
  const double discriminant = difference * difference + inverse * (2.0 * (probe + target) + inverse);
  const double duplexes = 2.0 * probe * target / (sum + std::sqrt(discriminant));
  return duplexes / (probe < target ? probe : target);
}

TDuplexState DuplexState(const TDuplexEnergy& duplex, const TConditions& conditions) {
  TDuplexState state;
  const double meltKelvin = SaltKelvin(duplex, conditions);
  if (std::isnan(meltKelvin)) return state;
  const double shift = SolventShift(conditions);
  state.Tm = meltKelvin - kZeroCelsius - shift;
  const double concentration = EffectiveConcentration(conditions, duplex.SelfComplementary);
  const double entropy = duplex.Enthalpy * 1000.0 / meltKelvin - kGasConstant * std::log(concentration);
  const double kelvin = conditions.Temperature + shift + kZeroCelsius;
  state.DeltaGT = duplex.Enthalpy - kelvin * entropy / 1000.0;
  state.Bound = BoundFraction(state.DeltaGT, kelvin, conditions, duplex.SelfComplementary);
  return state;
}

}  // namespace dnasuite
