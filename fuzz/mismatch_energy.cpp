// Both readers of the mismatch model (the stack table and the initiation file) on arbitrary
// texts, with the check that decides whether a run may use them.
#include <cmath>
#include <string>

#include "FuzzSupport.h"
#include "thermo/EnergyFileCheck.h"
#include "thermo/OligoMismatch.h"

using namespace dnasuite;
using dnasuite::fuzz::TFuzzInput;

namespace {

// Base-4 code of a key of A, C, G, T; -1 for anything else.
int KeyCode(const std::string& key) {
  if (key.size() != 4) return -1;
  int code = 0;
  for (const char letter : key) {
    const std::size_t digit = std::string_view("ACGT").find(letter);
    if (digit == std::string_view::npos) return -1;
    code = code * 4 + static_cast<int>(digit);
  }
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput input(data, size);
  // The two files are separated by a NUL byte, which neither format uses.
  const std::string_view nnText = input.Until('\0');
  const std::string_view iniText = input.Rest();
  const std::string nnPath = fuzz::WriteScratch("NNdata2.thm", nnText);
  const std::string iniPath = fuzz::WriteScratch("InitialVal.thm", iniText);

  const std::unique_ptr<TOligoMismatch> model = TOligoMismatch::Create(nnPath, iniPath);
  FUZZ_CHECK(model != nullptr, "creation never fails");

  // Every stored entry sits at the index of its key, and its reversed key holds the same
  // values (one line fills both).
  const TTableNN& table = model->TableNN();
  for (std::size_t index = 0; index < table.size(); ++index) {
    const TNNvalues& entry = table[index];
    if (entry.NNNN.empty()) {
      FUZZ_CHECK(entry.Enthalpy == 0.0 && entry.Entropy == 0.0 && entry.Gibbs == 0.0,
                 "an entry no line named stays zero");
      continue;
    }
    FUZZ_CHECK(KeyCode(entry.NNNN) == static_cast<int>(index), "entry " + entry.NNNN + " at its key's index");
    FUZZ_CHECK(std::isfinite(entry.Enthalpy) && std::isfinite(entry.Entropy) && std::isfinite(entry.Gibbs),
               "only finite numbers are read");
    const std::string reversed(entry.NNNN.rbegin(), entry.NNNN.rend());
    const TNNvalues& mirror = table[static_cast<std::size_t>(KeyCode(reversed))];
    FUZZ_CHECK(
        mirror.Enthalpy == entry.Enthalpy && mirror.Entropy == entry.Entropy && mirror.Gibbs == entry.Gibbs,
        "the reversed key " + reversed + " takes the same values");
    FUZZ_CHECK(model->GetThermodynamicProperty(entry.NNNN, TThermodynamic::GIBBS) == entry.Gibbs,
               "the table is what the model looks up");
  }
  const TEnergies* rows[] = {&model->InitEnergies().GCend, &model->InitEnergies().ATend,
                             &model->SymmetryEner()};
  for (const TEnergies* row : rows)
    FUZZ_CHECK(std::isfinite(row->Enthalpy) && std::isfinite(row->Entropy) && std::isfinite(row->Gibbs),
               "initiation values are finite");

  // A file the check passes is read whole: every data line gives its stack.
  const std::string_view nnRead = nnText.substr(0, nnText.find('\x1a'));  // a Ctrl-Z ends a file
  const bool sound = !CheckMismatchText(nnRead).Fault;
  if (sound) {
    bool anyEntry = false;
    for (const TNNvalues& entry : table) anyEntry = anyEntry || !entry.NNNN.empty();
    FUZZ_CHECK(anyEntry, "a sound file fills the table");
  }
  FUZZ_CHECK(CheckMismatchFile(nnPath).Fault.has_value() == !sound, "the file check agrees with the text check");
  FUZZ_CHECK(CheckInitFile(iniPath).Fault.has_value() ==
                 CheckInitText(iniText.substr(0, iniText.find('\x1a'))).Fault.has_value(),
             "the file check agrees with the text check");

  // Evaluating duplexes with whatever was read stays within the model's arrays.
  for (const char* probe : {"ACGTTGCA", "GATCCTAGGCTTACGGATCA", "AC", "A"}) {
    model->SetOligonucleotide(probe);
    model->SetComplement("TGCAACGTTTAAGGCCTTGGAACC");
    model->CheckPairingProperties();
    const double gibbs = model->GetGibbs();
    // Values within the check's limit cannot add up to an overflow.
    if (sound) FUZZ_CHECK(std::isfinite(gibbs), "a sound file gives finite free energies");
  }
  return 0;
}
