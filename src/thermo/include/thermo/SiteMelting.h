// The melting temperature, free energy and bound share of one probe at one target site: the one
// computation every program of the suite reports for a site under the experiment's conditions.
#pragma once

#include <string_view>

#include "thermo/Conditions.h"

namespace dnasuite {

class TOligoMismatch;

// The duplex that probe (5'->3') makes with the target strand facing it (target, 5'->3'; its
// last letter faces the probe's first), evaluated as the search evaluates a site: the
// mismatch table, frayed ends taken out, initiation by the probe's end letters. Letters pair
// whatever their case. The model is left holding the duplex, so its totals and steps
// (GetEnthalpy, GetEntropy, SecondaryStrc) describe it until the model is used again.
TDuplexEnergy SiteDuplexEnergy(TOligoMismatch& model, std::string_view probe, std::string_view target);

// Tm, free energy at the conditions' temperature and bound share of that duplex (DuplexState).
TDuplexState SiteDuplexState(TOligoMismatch& model, std::string_view probe, std::string_view target,
                             const TConditions& conditions);

// The melting temperature (degrees C) of that duplex under the conditions; NaN where the model
// names none.
double SiteTm(TOligoMismatch& model, std::string_view probe, std::string_view target,
              const TConditions& conditions);

}  // namespace dnasuite
