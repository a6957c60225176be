/*
 * Upper-cases the probe and target, loads them into the mismatch model and reads its duplex
 * totals; the other two functions convert those totals into a melting temperature or a full duplex
 * state under the given conditions.
 */
#include "thermo/SiteMelting.h"

#include <algorithm>
#include <string>

#include "thermo/OligoMismatch.h"

namespace dnasuite {

namespace {

bool HasLowerCase(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// text with its ASCII letters in upper case, in buffer when any needs it; text itself otherwise.
std::string_view UpperCased(std::string_view text, std::string& buffer) {
  // Without lower-case letters the input view is returned as it is, and the buffer is left
  // untouched.
  if (!HasLowerCase(text)) return text;
  buffer.assign(text);
  for (char& c : buffer)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return buffer;
}

}  // namespace

// Each call overwrites the model's sequence, partner strand and end-check setting.
TDuplexEnergy SiteDuplexEnergy(TOligoMismatch& model, std::string_view probe, std::string_view target) {
  std::string probeBuffer;
  std::string targetBuffer;
  model.SetOligonucleotide(UpperCased(probe, probeBuffer));
  // The partner is set after the oligonucleotide because loading a sequence clears the partner
  // strand in TOligoClass.
  model.SetComplement(UpperCased(target, targetBuffer));
  model.SetCheckEnds(true);
  model.CheckPairingProperties();
  return model.DuplexEnergy();
}

TDuplexState SiteDuplexState(TOligoMismatch& model, std::string_view probe, std::string_view target,
                             const TConditions& conditions) {
  return DuplexState(SiteDuplexEnergy(model, probe, target), conditions);
}

double SiteTm(TOligoMismatch& model, std::string_view probe, std::string_view target,
              const TConditions& conditions) {
  return MeltingTemperature(SiteDuplexEnergy(model, probe, target), conditions);
}

}  // namespace dnasuite
