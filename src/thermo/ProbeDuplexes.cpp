#include "thermo/ProbeDuplexes.h"

#include <algorithm>

#include "bases/Bases.h"
#include "thermo/OligoMismatch.h"

namespace dnasuite {

namespace {

// The class of step m of a duplex of steps steps from whether its two pairs hold (the
// flag TOligoMismatch::GetFlag makes of them).
TSubstructure StepClass(const TOligoMismatch& model, int m, int steps, bool paired1, bool paired2) {
  const int flag = (m == steps ? 1000 : 0) + (m == 1 ? 100 : 0) + (paired1 ? 10 : 0) + (paired2 ? 1 : 0);
  return model.GetSubstructure(flag);
}

}  // namespace

void TProbeDuplexes::Prepare(const TOligoMismatch& model, std::string_view probe) {
  if (FModel == &model && FProbe == probe) return;
  FModel = &model;
  FProbe.assign(probe);
  FLength = static_cast<int>(probe.size());
  FSteps = FLength - 1;
  FUsable = FLength >= 2;
  FCodes.resize(probe.size());
  for (std::size_t i = 0; i < probe.size(); ++i) {
    FCodes[i] = bases::Code(probe[i]);
    if (FCodes[i] == bases::kNoBase) FUsable = false;
  }
  if (!FUsable) return;
  const auto steps = static_cast<std::size_t>(FSteps);
  FPerfect.resize(steps + 1);
  FPerfectClasses.resize(steps + 1);
  for (int m = 1; m <= FSteps; ++m) {
    // A perfect step's partners are the probe's complements: codes 3 - c. (The one step of
    // a two-base duplex has a class of its own.)
    const int index = FCodes[m - 1] * 64 + FCodes[m] * 16 + (3 - FCodes[m - 1]) * 4 + (3 - FCodes[m]);
    const TSubstructure substructure = StepClass(model, m, FSteps, true, true);
    FPerfectClasses[static_cast<std::size_t>(m)] = static_cast<std::uint8_t>(substructure);
    FPerfect[static_cast<std::size_t>(m)] =
        model.IsCounted(substructure, index) ? model.TableNN()[static_cast<std::size_t>(index)].Gibbs : 0.0;
  }
  FEnergies.resize((steps + 1) * kBatch);
  FClasses.resize((steps + 1) * kBatch);
  FPartner.resize(probe.size());
  FPaired.resize(probe.size());
  FTexts.resize(probe.size() * kBatch);
}

int TProbeDuplexes::Load(std::size_t slot, std::string_view partner) {
  const int length = FLength;
  std::uint8_t* q = FPartner.data();
  std::uint8_t bad = 0;
  for (int j = 0; j < length; ++j) {
    q[j] = bases::Code(partner[static_cast<std::size_t>(j)]);
    bad |= q[j] & 4U;
  }
  if (bad != 0) return -1;
  partner.copy(FTexts.data() + slot * FProbe.size(), FProbe.size());
  // Probe position i faces partner position L - 1 - i; A.T and C.G are the code sums of 3.
  const std::uint8_t* p = FCodes.data();
  std::uint8_t* paired = FPaired.data();
  int unpaired = 0;
  for (int i = 0; i < length; ++i) {
    paired[i] = static_cast<std::uint8_t>(p[i] + q[length - 1 - i] == 3);
    unpaired += 1 - paired[i];
  }

  const int steps = FSteps;
  double* energies = FEnergies.data();
  std::uint8_t* classes = FClasses.data() + slot * static_cast<std::size_t>(steps + 1);
  for (int m = 1; m <= steps; ++m) {
    energies[static_cast<std::size_t>(m) * kBatch + slot] = FPerfect[static_cast<std::size_t>(m)];
  }
  std::copy(FPerfectClasses.begin(), FPerfectClasses.end(), classes);
  std::vector<double>& frayed = FFrayed[slot];
  frayed.clear();
  if (unpaired == 0) return 0;

  // The steps touching an unpaired position: m = i (its second pair) and m = i + 1 (its first).
  const auto setStep = [&](int m) {
    const TSubstructure substructure = StepClass(*FModel, m, steps, paired[m - 1] != 0, paired[m] != 0);
    const int index = p[m - 1] * 64 + p[m] * 16 + q[length - m] * 4 + q[length - m - 1];
    energies[static_cast<std::size_t>(m) * kBatch + slot] =
        FModel->IsCounted(substructure, index) ? FModel->TableNN()[static_cast<std::size_t>(index)].Gibbs : 0.0;
    classes[m] = static_cast<std::uint8_t>(substructure);
  };
  int last = 0;  // the last step set, so that two neighbouring mismatches set theirs once
  for (int i = 0; i < length; ++i) {
    if (paired[i] != 0) continue;
    if (i >= 1 && i > last) setStep(i);
    if (i + 1 <= steps) {
      setStep(i + 1);
      last = i + 1;
    }
  }

  // The frayed-end walks of CheckUntied5 and CheckUntied3, on this slot's steps. A step taken
  // out keeps its energy in the sum, which subtracts it afterwards in walk order, as the
  // model's totals do. A walk reads the energy of a step it has not taken out only: a step
  // taken out has a class that ends the other walk.
  const auto energy = [&](int m) { return energies[static_cast<std::size_t>(m) * kBatch + slot]; };
  const auto remove = [&](int m, TSubstructure to) {
    classes[m] = static_cast<std::uint8_t>(to);
    frayed.push_back(energy(m));
  };
  const auto is = [&](int m, TSubstructure c) { return classes[m] == static_cast<std::uint8_t>(c); };
  bool goOn = is(1, TSubstructure::DOUBEX5) || is(1, TSubstructure::PENSING5);
  for (int m = 1; goOn && m < steps;) {
    ++m;
    switch (static_cast<TSubstructure>(classes[m])) {
      case TSubstructure::DOUBINT:
        remove(m, TSubstructure::DOUBEX5);
        break;
      case TSubstructure::SINGMIS5:
        remove(m, TSubstructure::ENDMIS5);
        break;
      case TSubstructure::SINGMIS3:
        if (energy(m) > 0.0) remove(m, TSubstructure::PENSING5);
        break;
      default:
        goOn = false;
        break;
    }
  }
  goOn = is(steps, TSubstructure::DOUBEX3) || is(steps, TSubstructure::PENSING3);
  for (int m = steps; goOn && m > 1;) {
    --m;
    switch (static_cast<TSubstructure>(classes[m])) {
      case TSubstructure::DOUBINT:
        remove(m, TSubstructure::DOUBEX3);
        break;
      case TSubstructure::SINGMIS3:
        remove(m, TSubstructure::ENDMIS3);
        break;
      case TSubstructure::SINGMIS5:
        if (energy(m) > 0.0) remove(m, TSubstructure::PENSING3);
        break;
      default:
        goOn = false;
        break;
    }
  }
  return unpaired;
}

void TProbeDuplexes::Gibbs(std::span<double> out) const {
  std::array<double, kBatch> sums{};
  const double* energies = FEnergies.data();
  // Step by step for all slots at once: each slot's sum still runs in step order.
  for (int m = 1; m <= FSteps; ++m) {
    const double* row = energies + static_cast<std::size_t>(m) * kBatch;
    for (std::size_t slot = 0; slot < kBatch; ++slot) sums[slot] += row[slot];
  }
  for (std::size_t slot = 0; slot < out.size(); ++slot) {
    double gibbs = sums[slot];
    for (const double g : FFrayed[slot]) gibbs -= g;
    out[slot] = gibbs;
  }
}

}  // namespace dnasuite
