#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bases/Bases.h"
#include "thermo/OligoMismatch.h"
#include "thermo/ProbeDuplexes.h"
#include "thermo/TestFiles.h"

namespace dnasuite {
namespace {

using testing_thermo::ShippedInitFile;
using testing_thermo::ShippedNNFile;
using testing_thermo::WriteTempFile;

// The shipped table, and one where every stack has a random free energy of either sign, so
// that the frayed-end rules that look at a step's sign take both ways.
std::vector<std::unique_ptr<TOligoMismatch>> Models() {
  std::vector<std::unique_ptr<TOligoMismatch>> models;
  models.push_back(TOligoMismatch::Create(ShippedNNFile(), ShippedInitFile()));
  std::mt19937 random(7);
  std::uniform_real_distribution<double> energy(-2.5, 1.5);
  std::string text = "random signs\n";
  const std::string letters = "ACGT";
  for (char a : letters)
    for (char b : letters)
      for (char c : letters)
        for (char d : letters)
          text += std::string{'>', a, b, '\t', c, d, '\t'} + "-8\t-20\t" + std::to_string(energy(random)) + "\n";
  models.push_back(TOligoMismatch::Create(WriteTempFile("random_signs.thm", text), ShippedInitFile()));
  return models;
}

// The partner strand of probe with `mismatches` positions changed, drawn so that ends and
// neighbouring positions come up often; now and then a letter that is not a base.
std::string Partner(const std::string& probe, int mismatches, bool foreign, std::mt19937& random) {
  std::string partner = bases::ReverseComplement(probe);
  const int length = static_cast<int>(probe.size());
  std::uniform_int_distribution<int> anywhere(0, length - 1);
  std::uniform_int_distribution<int> nearEnd(0, std::min(length - 1, 3));
  std::uniform_int_distribution<int> pick(0, 2);
  std::uniform_int_distribution<int> base(0, 3);
  for (int k = 0; k < mismatches; ++k) {
    int at = anywhere(random);
    if (pick(random) == 0) at = nearEnd(random);
    if (pick(random) == 1) at = length - 1 - nearEnd(random);
    const char old = partner[static_cast<std::size_t>(at)];
    char now = old;
    while (now == old) now = bases::kLetters[base(random)];
    partner[static_cast<std::size_t>(at)] = now;
  }
  if (foreign) partner[static_cast<std::size_t>(anywhere(random))] = pick(random) == 0 ? 'N' : 'X';
  return partner;
}

std::uint64_t Bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// The batched energies and the model's one-duplex shortcut against the model's full
// evaluation, to the last bit, over probe lengths 2-140 and 0 mismatches to every position.
TEST(ProbeDuplexes, EqualTheModelsEvaluationToTheLastBit) {
  std::mt19937 random(2024);
  std::uniform_int_distribution<int> base(0, 3);
  const std::vector<int> lengths = {2, 3, 4, 5, 8, 15, 20, 25, 36, 40, 60, 127, 128, 129, 140};
  for (const auto& model : Models()) {
    TOligoMismatch full = *model;
    for (const int length : lengths) {
      for (int round = 0; round < 12; ++round) {
        std::string probe;
        for (int i = 0; i < length; ++i) probe += bases::kLetters[base(random)];
        TProbeDuplexes duplexes(*model, probe);
        ASSERT_TRUE(duplexes.Usable());
        std::vector<std::string> partners;
        std::vector<int> unpaired;
        for (std::size_t slot = 0; slot < TProbeDuplexes::kBatch; ++slot) {
          const int mismatches = std::uniform_int_distribution<int>(0, slot < 6 ? 4 : length)(random);
          partners.push_back(Partner(probe, mismatches, round % 5 == 4 && slot == 3, random));
          unpaired.push_back(duplexes.Load(slot, partners.back()));
        }
        // Foreign letters leave their slot unloaded; the others are evaluated together.
        std::vector<double> batch(TProbeDuplexes::kBatch);
        duplexes.Gibbs(batch);
        for (std::size_t slot = 0; slot < partners.size(); ++slot) {
          const std::string& partner = partners[slot];
          SCOPED_TRACE(probe + " / " + partner);
          full.SetOligonucleotide(probe);
          full.SetComplement(partner);
          full.SetCheckEnds(true);
          full.CheckPairingProperties();
          const double expected = full.GetGibbs();
          EXPECT_EQ(Bits(model->DuplexGibbs(probe, partner)), Bits(expected));
          if (partner.find_first_not_of("ACGT") != std::string::npos) {
            EXPECT_EQ(unpaired[slot], -1);
            continue;
          }
          int count = 0;
          for (int i = 0; i < length; ++i)
            count += !bases::Pairs(probe[static_cast<std::size_t>(i)], partner[static_cast<std::size_t>(length - 1 - i)]);
          EXPECT_EQ(unpaired[slot], count);
          EXPECT_EQ(Bits(batch[slot]), Bits(expected)) << batch[slot] << " vs " << expected;
        }
      }
    }
  }
}

TEST(ProbeDuplexes, ProbesWithOtherLettersAreLeftToTheModel) {
  const auto model = TOligoMismatch::Create(ShippedNNFile(), ShippedInitFile());
  for (const std::string probe : {"", "A", "ACGTNACGT", "ACGTRACG", "acgt"})
    EXPECT_FALSE(TProbeDuplexes(*model, probe).Usable()) << probe;
  EXPECT_TRUE(TProbeDuplexes(*model, "AC").Usable());
}

}  // namespace
}  // namespace dnasuite
