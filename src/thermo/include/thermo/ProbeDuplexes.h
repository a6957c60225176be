// The free energies of many duplexes of one probe, a batch at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dnasuite {

class TOligoMismatch;

// Works out TOligoMismatch::DuplexGibbs for one probe against many partner strands of its
// length, to the last bit. Almost every step of a site with a few mismatches is a perfect
// pair whose free energy depends on the probe alone, so each site starts from the probe's
// perfect steps and only the steps touching a mismatch are looked up; and the step sums,
// which are a chain of dependent additions in step order, run side by side for kBatch sites
// (each site's sum keeps its own order, so the result does not change).
// Load the sites one by one into slots 0, 1, ... and ask for the batch's energies.
class TProbeDuplexes {
 public:
  static constexpr std::size_t kBatch = 8;

  TProbeDuplexes() = default;
  // probe 5'->3' in upper case; the model gives the energy table (and must outlive this).
  TProbeDuplexes(const TOligoMismatch& model, std::string_view probe) { Prepare(model, probe); }

  // Makes probe (with model's table) the one loaded sites pair with; kept as it is when it
  // is that already, and the storage of a longer probe is reused.
  void Prepare(const TOligoMismatch& model, std::string_view probe);

  // False when the probe is shorter than two letters or holds a letter other than A, C, G,
  // T: its duplexes are then for the model's own evaluation.
  bool Usable() const { return FUsable; }

  // Loads the partner strand (5'->3', the probe's length) of a site into slot. Returns its
  // unpaired positions (what Compare counts), or -1 when it holds a letter other than A, C,
  // G, T, in which case the slot is not loaded.
  int Load(std::size_t slot, std::string_view partner);

  // The free energies of slots [0, out.size()), as loaded.
  void Gibbs(std::span<double> out) const;

  // The partner strand loaded into slot (until the slot is loaded again).
  std::string_view Partner(std::size_t slot) const {
    return {FTexts.data() + slot * static_cast<std::size_t>(FLength), static_cast<std::size_t>(FLength)};
  }

 private:
  const TOligoMismatch* FModel = nullptr;
  std::string FProbe;
  bool FUsable = false;
  int FLength = 0;
  int FSteps = 0;
  std::vector<std::uint8_t> FCodes;   // the probe's base codes
  std::vector<double> FPerfect;       // [m] the free energy of step m paired perfectly
  std::vector<std::uint8_t> FPerfectClasses;  // [m] and its class
  std::vector<double> FEnergies;      // [m * kBatch + slot] step m's counted energy
  std::vector<std::uint8_t> FClasses; // [slot][m] step classes, for the frayed-end walks
  std::vector<std::uint8_t> FPartner; // a partner's base codes
  std::vector<std::uint8_t> FPaired;  // whether each probe position pairs
  std::vector<char> FTexts;           // [slot * length] the partner strands loaded
  std::array<std::vector<double>, kBatch> FFrayed;  // energies taken out afterwards, in order
};

}  // namespace dnasuite
