#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "thermo/Conditions.h"

namespace dnasuite {
namespace {

// A 20-mer and a 40-mer with plausible totals at 1 M (initiation included), and a short
// self-complementary duplex.
const TDuplexEnergy kPrimer = {-160.3, -434.9, 20, 0.5, false};
const TDuplexEnergy kLong = {-318.2, -858.0, 40, 0.45, false};
const TDuplexEnergy kSelf = {-80.0, -214.8, 10, 0.8, true};

TConditions Make(double na, double mg, double dntp, double cp, double ct, double formamide, double dmso) {
  TConditions c;
  c.Monovalent = na;
  c.Magnesium = mg;
  c.DNTP = dntp;
  c.ProbeConc = cp;
  c.TargetConc = ct;
  c.Formamide = formamide;
  c.DMSO = dmso;
  return c;
}

// The share of the less concentrated strand in duplex, by bisection on the mass action law
// (the slow reference): D - K (Cp - D)(Ct - D) rises from -K Cp Ct at 0 to min(Cp, Ct) there;
// for a self-complementary strand D - K (Cp - 2D)^2 from 0 to Cp / 2, the share being 2D / Cp.
double BoundByBisection(double deltaG, double kelvin, double cp, double ct, bool self) {
  const long double k = std::exp(static_cast<long double>(-deltaG * 1000.0 / (kGasConstant * kelvin)));
  const long double high = self ? cp / 2.0 : std::min(cp, ct);
  long double lo = 0.0L;
  long double hi = high;
  for (int i = 0; i < 200; ++i) {
    const long double d = (lo + hi) / 2;
    const long double f = self ? d - k * (cp - 2 * d) * (cp - 2 * d) : d - k * (cp - d) * (ct - d);
    (f < 0 ? lo : hi) = d;
  }
  const long double d = (lo + hi) / 2;
  return static_cast<double>(self ? 2 * d / cp : d / high);
}

TEST(ConditionsTest, EffectiveConcentrationTakesHalfOfTheLesserStrand) {
  const struct {
    double Cp, Ct;
    bool Self;
    double C;
  } cases[] = {
      {1e-6, 0.0, false, 1e-6},  {1e-6, 1e-7, false, 9.5e-7}, {1e-7, 1e-6, false, 9.5e-7},
      {1e-6, 1e-6, false, 5e-7}, {2.5e-7, 0.0, true, 2.5e-7}, {2.5e-7, 1e-6, true, 2.5e-7},
  };
  for (const auto& c : cases) {
    TConditions conditions;
    conditions.ProbeConc = c.Cp;
    conditions.TargetConc = c.Ct;
    EXPECT_DOUBLE_EQ(EffectiveConcentration(conditions, c.Self), c.C) << c.Cp << ' ' << c.Ct << ' ' << c.Self;
  }
}

// The free Mg2+ balances the Mg2+-dNTP equilibrium (K = 3e4 /M) and the mass of magnesium,
// where it is nearly all of the magnesium, nearly none of it, and where the root is most
// prone to cancellation (Mg = dNTP).
TEST(ConditionsTest, FreeMagnesiumSatisfiesTheEquilibrium) {
  const double pairs[][2] = {{3e-3, 8e-4}, {3e-3, 0.0}, {1e-3, 1e-3}, {1e-4, 2e-3},
                             {1e-2, 1e-9}, {1e-9, 1.0}, {0.5, 0.49}};
  for (const auto& [mg, dntp] : pairs) {
    SCOPED_TRACE(std::to_string(mg) + " " + std::to_string(dntp));
    const double free = FreeMagnesium(mg, dntp);
    ASSERT_GT(free, 0.0);
    ASSERT_LE(free, mg);
    const double bound = mg - free;
    // [MgdNTP] = K [Mg][dNTP free], dNTP free = dntp - bound.
    EXPECT_NEAR(bound, 3e4 * free * (dntp - bound), 1e-9 * mg);
  }
  EXPECT_EQ(FreeMagnesium(3e-3, 0.0), 3e-3);
  // Mg 3 mM, dNTP 0.8 mM: about 2.2 mM free, not Mg - dNTP.
  EXPECT_NEAR(FreeMagnesium(3e-3, 8e-4) * 1e3, 2.22, 0.01);
}

// At the melting temperature half of the less concentrated strand is bound, whatever the
// salt, the magnesium, the co-solvents and the strand concentrations.
TEST(ConditionsTest, HalfBoundAtTheMeltingTemperature) {
  const struct {
    const char* What;
    TDuplexEnergy Duplex;
    TConditions Conditions;
  } cases[] = {
      {"probe in excess", kPrimer, Make(0.05, 0.0, 0.0, 2.5e-7, 0.0, 0.0, 0.0)},
      {"target below the probe", kPrimer, Make(0.05, 0.0, 0.0, 2.5e-7, 1e-8, 0.0, 0.0)},
      {"target above the probe", kPrimer, Make(0.05, 0.0, 0.0, 1e-9, 1e-5, 0.0, 0.0)},
      {"equal strands", kPrimer, Make(1.0, 0.0, 0.0, 1e-6, 1e-6, 0.0, 0.0)},
      {"magnesium and dNTP", kPrimer, Make(0.05, 3e-3, 8e-4, 2e-7, 0.0, 0.0, 0.0)},
      {"magnesium alone", kPrimer, Make(0.0, 1e-2, 0.0, 2e-7, 5e-7, 0.0, 0.0)},
      {"formamide", kLong, Make(0.39, 0.0, 0.0, 2.5e-7, 1e-9, 50.0, 0.0)},
      {"formamide and DMSO, magnesium", kLong, Make(0.02, 1e-3, 0.0, 1e-8, 2e-8, 20.0, 10.0)},
      {"self-complementary", kSelf, Make(0.05, 0.0, 0.0, 1e-6, 0.0, 0.0, 0.0)},
      {"self-complementary, a target given", kSelf, Make(0.05, 2e-3, 0.0, 1e-6, 1e-5, 10.0, 0.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const double tm = MeltingTemperature(c.Duplex, c.Conditions);
    ASSERT_TRUE(std::isfinite(tm));
    TConditions atTm = c.Conditions;
    atTm.Temperature = tm;
    const TDuplexState state = DuplexState(c.Duplex, atTm);
    EXPECT_DOUBLE_EQ(state.Tm, tm);
    EXPECT_NEAR(state.Bound, 0.5, 1e-6);
    // Cooler binds more, warmer less.
    atTm.Temperature = tm - 5.0;
    EXPECT_GT(DuplexState(c.Duplex, atTm).Bound, 0.6);
    atTm.Temperature = tm + 5.0;
    EXPECT_LT(DuplexState(c.Duplex, atTm).Bound, 0.4);
  }
}

// dG_T = dH - T dS_eff: without magnesium dS_eff is the entropy with the salt term
// 0.368 (L - 1) ln [Na+]; the co-solvents move the duplex's temperature up by what they take
// off its Tm.
TEST(ConditionsTest, FreeEnergyAtTheHybridizationTemperature) {
  const double salt = 0.368 * 19 * std::log(0.05);
  TConditions conditions = Make(0.05, 0.0, 0.0, 2.5e-7, 0.0, 0.0, 0.0);
  EXPECT_NEAR(DuplexState(kPrimer, conditions).DeltaGT,
              kPrimer.Enthalpy - 310.15 * (kPrimer.Entropy + salt) / 1000, 1e-9);
  conditions.Temperature = 60.0;
  conditions.Formamide = 20.0;
  conditions.DMSO = 4.0;
  EXPECT_NEAR(DuplexState(kPrimer, conditions).DeltaGT,
              kPrimer.Enthalpy - (60.0 + 13.0 + 3.0 + 273.15) * (kPrimer.Entropy + salt) / 1000, 1e-9);
  // With magnesium, dS_eff is the entropy that gives the corrected Tm.
  conditions = Make(0.05, 3e-3, 8e-4, 2e-7, 0.0, 0.0, 0.0);
  const double kelvin = MeltingTemperature(kPrimer, conditions) + 273.15;
  const double entropy = kPrimer.Enthalpy * 1000 / kelvin - kGasConstant * std::log(2e-7);
  EXPECT_NEAR(DuplexState(kPrimer, conditions).DeltaGT, kPrimer.Enthalpy - 310.15 * entropy / 1000, 1e-9);
}

// The closed forms of the bound share against the mass action law solved by bisection, from
// nothing bound to all of it, for the three kinds of strand mixture.
TEST(ConditionsTest, BoundShareSolvesTheMassActionLaw) {
  const double strands[][2] = {{2.5e-7, 0.0}, {1e-6, 1e-8}, {1e-9, 1e-5}, {1e-6, 1e-6}, {1e-5, 0.99e-5}};
  for (const double deltaG : {-40.0, -15.0, -10.0, -8.0, -5.0, 0.0, 3.0}) {
    for (const double kelvin : {280.0, 330.0}) {
      for (const auto& [cp, ct] : strands) {
        for (const bool self : {false, true}) {
          if (ct == 0.0 && !self) continue;  // the closed form is the reference itself
          SCOPED_TRACE(std::to_string(deltaG) + " " + std::to_string(kelvin) + " " + std::to_string(cp) +
                       " " + std::to_string(ct) + (self ? " self" : ""));
          TConditions conditions;
          conditions.ProbeConc = cp;
          conditions.TargetConc = ct;
          EXPECT_NEAR(BoundFraction(deltaG, kelvin, conditions, self),
                      BoundByBisection(deltaG, kelvin, cp, ct, self), 1e-9);
        }
      }
    }
  }
  // The probe in excess of a target at trace level: K Cp / (1 + K Cp), 0 and 1 at the extremes.
  TConditions excess;
  excess.ProbeConc = 1e-6;
  const double k = std::exp(10.0 * 1000.0 / (kGasConstant * 310.15));
  EXPECT_NEAR(BoundFraction(-10.0, 310.15, excess, false), k * 1e-6 / (1.0 + k * 1e-6), 1e-12);
  EXPECT_EQ(BoundFraction(-1e6, 310.15, excess, false), 1.0);
  EXPECT_EQ(BoundFraction(1e6, 310.15, excess, false), 0.0);
  EXPECT_TRUE(std::isnan(BoundFraction(-10.0, 0.0, excess, false)));
}

// The magnesium correction's three regimes meet the monovalent one: with R = sqrt(Mg)/Na far
// below 0.22, adding magnesium changes nothing but the formula (the 2004 correction, which
// gives the Tm the 0.368 entropy term gives within a degree); far above 6 the monovalent ions
// do not matter.
TEST(ConditionsTest, MagnesiumRegimes) {
  const TConditions sodium = Make(1.0, 0.0, 0.0, 2.5e-7, 0.0, 0.0, 0.0);
  const TConditions traceMg = Make(1.0, 1e-9, 0.0, 2.5e-7, 0.0, 0.0, 0.0);
  // At 1 M Na+ the 2004 correction vanishes (ln 1 = 0): the Tm at 1 M itself.
  EXPECT_NEAR(MeltingTemperature(kPrimer, traceMg), MeltingTemperature(kPrimer, sodium), 1e-9);
  const TConditions lowNa = Make(0.05, 0.0, 0.0, 2.5e-7, 0.0, 0.0, 0.0);
  EXPECT_NEAR(MeltingTemperature(kPrimer, Make(0.05, 1e-9, 0.0, 2.5e-7, 0.0, 0.0, 0.0)),
              MeltingTemperature(kPrimer, lowNa), 1.5);
  const double magnesiumOnly = MeltingTemperature(kPrimer, Make(0.0, 1e-2, 0.0, 2.5e-7, 0.0, 0.0, 0.0));
  EXPECT_DOUBLE_EQ(MeltingTemperature(kPrimer, Make(1e-4, 1e-2, 0.0, 2.5e-7, 0.0, 0.0, 0.0)), magnesiumOnly);
  // dNTPs hold magnesium away: a lower Tm.
  EXPECT_LT(MeltingTemperature(kPrimer, Make(0.05, 3e-3, 2e-3, 2.5e-7, 0.0, 0.0, 0.0)),
            MeltingTemperature(kPrimer, Make(0.05, 3e-3, 0.0, 2.5e-7, 0.0, 0.0, 0.0)));
}

// No melting temperature, no free energy and no bound share where the formula names no
// temperature at which the duplex melts.
TEST(ConditionsTest, NoAnswerPropagates) {
  const struct {
    const char* What;
    TDuplexEnergy Duplex;
    TConditions Conditions;
  } cases[] = {
      {"enthalpy not negative", {0.5, -10.0, 2, 0.5, false}, TConditions{}},
      {"denominator not negative", {-1.0, 40.0, 2, 0.5, false}, TConditions{}},
      {"magnesium on a one-base duplex",
       {-10.0, -30.0, 1, 1.0, false},
       Make(0.05, 1e-3, 0.0, 1e-6, 0.0, 0.0, 0.0)},
      {"no salt", kPrimer, Make(0.0, 0.0, 0.0, 1e-6, 0.0, 0.0, 0.0)},
      {"no strand at all", kPrimer, Make(0.05, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const TDuplexState state = DuplexState(c.Duplex, c.Conditions);
    EXPECT_TRUE(std::isnan(state.Tm));
    EXPECT_TRUE(std::isnan(state.DeltaGT));
    EXPECT_TRUE(std::isnan(state.Bound));
    EXPECT_TRUE(std::isnan(MeltingTemperature(c.Duplex, c.Conditions)));
  }
}

}  // namespace
}  // namespace dnasuite
