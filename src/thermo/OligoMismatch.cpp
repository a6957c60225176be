#include "thermo/OligoMismatch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include "EnergyText.h"
#include "textutil/TextInput.h"

namespace dnasuite {

namespace {

// The step array never shrinks below the classic 50 entries, so short duplexes see the
// same array whatever came before.
constexpr std::size_t kMinSteps = 50;

double Quantity(const TNNvalues& entry, TThermodynamic thermodynamic) {
  switch (thermodynamic) {
    case TThermodynamic::ENTROPY:
      return entry.Entropy;
    case TThermodynamic::ENTHALPY:
      return entry.Enthalpy;
    case TThermodynamic::GIBBS:
      return entry.Gibbs;
  }
  return 0.0;
}

// Flag of step m of a duplex whose last step is lastStep.
int StepFlag(int m, int lastStep, bool match1, bool match2) {
  return (m == lastStep ? 1000 : 0) + (m == 1 ? 100 : 0) + (match1 ? 10 : 0) + (match2 ? 1 : 0);
}

// Two letters written in place: a step string keeps its two characters from one
// evaluation to the next.
void SetPair(std::string& pair, char first, char second) {
  if (pair.size() != 2) pair.resize(2);
  pair[0] = first;
  pair[1] = second;
}

void ClearStep(TStructureNN& step) {
  step.M = 0;
  step.ParM.clear();
  step.ParN.clear();
  step.Strc = TSubstructure::UNDEFINED;
  step.H = 0.0;
  step.S = 0.0;
  step.G = 0.0;
}

}  // namespace

TOligoMismatch::TOligoMismatch(std::string nnData, std::string iniData)
    : TOligoDoublet(std::move(nnData)), FInitFileSrc(std::move(iniData)), FSecondaryStrc(kMinSteps) {}

std::unique_ptr<TOligoMismatch> TOligoMismatch::Create(const std::string& nnData,
                                                       const std::string& iniData) {
  // The readers run once the object is complete, so an override in a subclass is the
  // one that reads.
  auto model = std::make_unique<TOligoMismatch>(nnData, iniData);
  model->ReadEnergies();
  model->ReadInitEnergies();
  return model;
}

void TOligoMismatch::StoreEntry(const std::string& key, const TEnergies& values) {
  TNNvalues& entry = FTableNN[static_cast<std::size_t>(SequenceToNumeric(key))];
  entry.NNNN = key;
  entry.Enthalpy = values.Enthalpy;
  entry.Entropy = values.Entropy;
  entry.Gibbs = values.Gibbs;
}

void TOligoMismatch::ReadEnergies() {
  const std::optional<std::string> text = ReadTextFile(FEnergyFileSrc);
  if (!text) {
    FReadFaults.push_back("Cannot open file " + FEnergyFileSrc);
    return;
  }
  for (const TMismatchStack& stack : ReadMismatchText(*text).Stacks) {
    // The same stack read from the other strand: ACTG and GTCA.
    StoreEntry(stack.Key, stack.Values);
    StoreEntry(InvertSequence(stack.Key), stack.Values);
  }
}

void TOligoMismatch::ReadInitEnergies() {
  const std::optional<std::string> text = ReadTextFile(FInitFileSrc);
  if (!text) {
    FReadFaults.push_back("Cannot open file " + FInitFileSrc);
    return;
  }
  const TInitTextRead read = ReadInitText(*text);
  if (read.GCend) FInitEnergies.GCend = *read.GCend;
  if (read.ATend) FInitEnergies.ATend = *read.ATend;
  if (read.Symmetry) FSymmetryEner = *read.Symmetry;
  if (read.NumberFault) FReadFaults.push_back("Cannot open file " + FInitFileSrc);
}

double TOligoMismatch::GetThermodynamicProperty(std::string_view nnnn, TThermodynamic thermodynamic) const {
  if (nnnn.size() != 4) return 0.0;
  return Quantity(FTableNN[static_cast<std::size_t>(SequenceToNumeric(nnnn))], thermodynamic);
}

void TOligoMismatch::SetComplement(std::string_view seq) {
  const std::size_t length = std::min(seq.size(), FSequence.size());
  FComplement.assign(seq.data(), length);
  FSequence.resize(length);
  FLength = static_cast<int>(length);
}

bool TOligoMismatch::CheckBasePair(char baseM, char baseN) const { return bases::Pairs(baseM, baseN); }

int TOligoMismatch::GetFlag(int m, bool match1, bool match2) const {
  return StepFlag(m, FLength - 1, match1, match2);
}

TSubstructure TOligoMismatch::GetSubstructure(int flag) const {
  switch (flag) {
    case 0:
      return TSubstructure::DOUBINT;
    case 1:
      return TSubstructure::SINGMIS5;
    case 10:
      return TSubstructure::SINGMIS3;
    case 11:
      return TSubstructure::PERFECT;
    case 100:
      return TSubstructure::DOUBEX5;
    case 101:
      return TSubstructure::ENDMIS5;
    case 110:
      return TSubstructure::PENSING5;
    case 111:
      return TSubstructure::PERFECT;
    case 1000:
      return TSubstructure::DOUBEX3;
    case 1001:
      return TSubstructure::PENSING3;
    case 1010:
      return TSubstructure::ENDMIS3;
    case 1011:
      return TSubstructure::PERFECT;
    default:
      return TSubstructure::UNDEFINED;
  }
}

bool TOligoMismatch::IsCounted(TSubstructure substructure, int index) const {
  switch (substructure) {
    case TSubstructure::PERFECT:
    case TSubstructure::DOUBINT:
    case TSubstructure::SINGMIS5:
    case TSubstructure::SINGMIS3:
      return true;
    // A paired end base next to a mismatch holds only when that stack is stable; its
    // free energy decides for all three quantities.
    case TSubstructure::PENSING5:
    case TSubstructure::PENSING3:
      return FTableNN[static_cast<std::size_t>(index)].Gibbs < 0.0;
    default:
      return false;
  }
}

double TOligoMismatch::SubstructureProperty(TSubstructure substructure, std::string_view nnnn,
                                            TThermodynamic thermodynamic) const {
  if (nnnn.size() != 4) return 0.0;
  const int index = SequenceToNumeric(nnnn);
  return IsCounted(substructure, index) ? Quantity(FTableNN[static_cast<std::size_t>(index)], thermodynamic)
                                        : 0.0;
}

void TOligoMismatch::DeleteNNPropertyAt(int m) {
  if (m < 1 || static_cast<std::size_t>(m) > FSecondaryStrc.size()) return;
  TStructureNN& step = Step(m);
  FG -= step.G;
  FS -= step.S;
  FH -= step.H;
  step.G = 0.0;
  step.S = 0.0;
  step.H = 0.0;
}

void TOligoMismatch::CheckUntied5() {
  if (FStepCount < 1) return;
  int m = 1;
  bool goOn = Step(1).Strc == TSubstructure::DOUBEX5 || Step(1).Strc == TSubstructure::PENSING5;
  while (goOn && m < FStepCount) {
    ++m;
    TStructureNN& step = Step(m);
    switch (step.Strc) {
      case TSubstructure::DOUBINT:
        step.Strc = TSubstructure::DOUBEX5;
        DeleteNNPropertyAt(m);
        break;
      case TSubstructure::SINGMIS5:
        step.Strc = TSubstructure::ENDMIS5;
        DeleteNNPropertyAt(m);
        break;
      case TSubstructure::SINGMIS3:
        if (step.G > 0.0) {
          step.Strc = TSubstructure::PENSING5;
          DeleteNNPropertyAt(m);
        }
        break;
      default:
        goOn = false;
        break;
    }
  }
}

void TOligoMismatch::CheckUntied3() {
  if (FStepCount < 1) return;
  int m = FStepCount;
  bool goOn = Step(m).Strc == TSubstructure::DOUBEX3 || Step(m).Strc == TSubstructure::PENSING3;
  while (goOn && m > 1) {
    --m;
    TStructureNN& step = Step(m);
    switch (step.Strc) {
      case TSubstructure::DOUBINT:
        step.Strc = TSubstructure::DOUBEX3;
        DeleteNNPropertyAt(m);
        break;
      case TSubstructure::SINGMIS3:
        step.Strc = TSubstructure::ENDMIS3;
        DeleteNNPropertyAt(m);
        break;
      case TSubstructure::SINGMIS5:
        if (step.G > 0.0) {
          step.Strc = TSubstructure::PENSING3;
          DeleteNNPropertyAt(m);
        }
        break;
      default:
        goOn = false;
        break;
    }
  }
}

void TOligoMismatch::CheckPairingProperties() {
  if (!FSequence.empty() && FComplement.empty()) {
    SetComplement(GetComplement());
  } else if (FComplement.size() != FSequence.size() || FLength != static_cast<int>(FSequence.size())) {
    // Strands of different lengths (a partner set before the probe changed length)
    // are cut to the shorter one, as SetComplement does.
    SetComplement(FComplement);
  }

  const int length = FLength;
  const int steps = std::max(length - 1, 0);
  if (FSecondaryStrc.size() < static_cast<std::size_t>(steps)) {
    FSecondaryStrc.resize(static_cast<std::size_t>(steps));
  }
  // Entries of a longer previous duplex are cleared; the others are overwritten below.
  for (int m = steps + 1; m <= FStepCount; ++m) ClearStep(Step(m));
  FStepCount = steps;

  // Totals, flag and class in locals: the steps are written to memory the compiler
  // cannot tell apart from the fields.
  double enthalpy = 0.0;
  double entropy = 0.0;
  double gibbs = 0.0;
  TSubstructure substructure = TSubstructure::UNDEFINED;
  int flag = FFlagSub;  // kept when there is no step
  const char* probe = FSequence.data();
  const char* partner = FComplement.data();
  for (int m = 1; m <= steps; ++m) {
    // Probe positions m and m + 1 face partner positions n and n - 1, n = L + 1 - m
    // (1-based); the partner is stored 5'->3', so the facing letters run backwards.
    const char probe1 = probe[m - 1];
    const char probe2 = probe[m];
    const char partner1 = partner[length - m];
    const char partner2 = partner[length - m - 1];
    const bool match1 = CheckBasePair(probe1, partner1);
    const bool match2 = CheckBasePair(probe2, partner2);
    flag = StepFlag(m, steps, match1, match2);
    substructure = GetSubstructure(flag);
    const int index = KeyIndex(probe1, probe2, partner1, partner2);

    TStructureNN& step = Step(m);
    step.M = m;
    SetPair(step.ParM, probe1, probe2);
    SetPair(step.ParN, partner1, partner2);
    step.Strc = substructure;
    if (IsCounted(substructure, index)) {
      const TNNvalues& entry = FTableNN[static_cast<std::size_t>(index)];
      step.H = entry.Enthalpy;
      step.S = entry.Entropy;
      step.G = entry.Gibbs;
    } else {
      step.H = 0.0;
      step.S = 0.0;
      step.G = 0.0;
    }
    enthalpy += step.H;
    entropy += step.S;
    gibbs += step.G;
  }
  FFlagSub = flag;
  FSubstructure = substructure;
  FH = enthalpy;
  FS = entropy;
  FG = gibbs;

  if (FCheckEnds) {
    CheckUntied5();
    CheckUntied3();
  }
}

double TOligoMismatch::DuplexGibbs(std::string_view probe, std::string_view partner) const {
  const int length = static_cast<int>(std::min(probe.size(), partner.size()));
  const int steps = std::max(length - 1, 0);
  // Each step's class and counted free energy, 1-based as the step array; the frayed-end
  // walks below rewrite them as DeleteNNPropertyAt does.
  std::array<TSubstructure, kInlineSteps + 1> inlineClasses;
  std::array<double, kInlineSteps + 1> inlineGibbs;
  std::vector<TSubstructure> heapClasses;
  std::vector<double> heapGibbs;
  TSubstructure* classes = inlineClasses.data();
  double* energies = inlineGibbs.data();
  if (static_cast<std::size_t>(steps) > kInlineSteps) {
    heapClasses.resize(static_cast<std::size_t>(steps) + 1);
    heapGibbs.resize(static_cast<std::size_t>(steps) + 1);
    classes = heapClasses.data();
    energies = heapGibbs.data();
  }

  // The totals are summed in step order and the frayed steps taken out afterwards, the
  // order CheckPairingProperties uses, so that the sum is the same to the last bit.
  double gibbs = 0.0;
  const char* p = probe.data();
  const char* q = partner.data();
  bool match2 = length > 0 && CheckBasePair(p[0], q[length - 1]);
  for (int m = 1; m <= steps; ++m) {
    const char probe1 = p[m - 1];
    const char probe2 = p[m];
    const char partner1 = q[length - m];
    const char partner2 = q[length - m - 1];
    const bool match1 = match2;
    match2 = CheckBasePair(probe2, partner2);
    const TSubstructure substructure = GetSubstructure(StepFlag(m, steps, match1, match2));
    const int index = KeyIndex(probe1, probe2, partner1, partner2);
    const double g = IsCounted(substructure, index) ? FTableNN[static_cast<std::size_t>(index)].Gibbs : 0.0;
    classes[m] = substructure;
    energies[m] = g;
    gibbs += g;
  }
  if (steps < 1) return gibbs;

  const auto remove = [&](int m, TSubstructure to) {
    classes[m] = to;
    gibbs -= energies[m];
    energies[m] = 0.0;
  };
  // From the 5' end (CheckUntied5).
  bool goOn = classes[1] == TSubstructure::DOUBEX5 || classes[1] == TSubstructure::PENSING5;
  for (int m = 1; goOn && m < steps;) {
    ++m;
    switch (classes[m]) {
      case TSubstructure::DOUBINT:
        remove(m, TSubstructure::DOUBEX5);
        break;
      case TSubstructure::SINGMIS5:
        remove(m, TSubstructure::ENDMIS5);
        break;
      case TSubstructure::SINGMIS3:
        if (energies[m] > 0.0) remove(m, TSubstructure::PENSING5);
        break;
      default:
        goOn = false;
        break;
    }
  }
  // From the 3' end (CheckUntied3).
  goOn = classes[steps] == TSubstructure::DOUBEX3 || classes[steps] == TSubstructure::PENSING3;
  for (int m = steps; goOn && m > 1;) {
    --m;
    switch (classes[m]) {
      case TSubstructure::DOUBINT:
        remove(m, TSubstructure::DOUBEX3);
        break;
      case TSubstructure::SINGMIS3:
        remove(m, TSubstructure::ENDMIS3);
        break;
      case TSubstructure::SINGMIS5:
        if (energies[m] > 0.0) remove(m, TSubstructure::PENSING3);
        break;
      default:
        goOn = false;
        break;
    }
  }
  return gibbs;
}

double TOligoMismatch::GetEntropy() {
  if (FS == 0.0) CheckPairingProperties();
  return FS;
}

double TOligoMismatch::GetEnthalpy() {
  if (FH == 0.0) CheckPairingProperties();
  return FH;
}

double TOligoMismatch::GetGibbs() {
  if (FG == 0.0) CheckPairingProperties();
  return FG;
}

}  // namespace dnasuite
