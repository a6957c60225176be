#include "RunParameters.h"

namespace dnasuite {

TSearchSettings SearchSettingsOf(const TZLparameters& parameters) {
  TSearchSettings settings;
  settings.Mismatches = parameters.Mismatches;
  settings.GCutoff = parameters.GCutoff;
  settings.Strand = parameters.Strand;
  settings.Allowed = parameters.Allowed;
  settings.ResultStorage = parameters.ResultStorage;
  settings.Threads = parameters.Threads;
  settings.Iupac = parameters.Iupac;
  return settings;
}

}  // namespace dnasuite
