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
  // A probe without a site on a target leaves nothing in any format (the summary counts
  // only sites): the writer need not hear of it.
  settings.HandBackEmpty = false;
  // The summary counts sites and reads the text of the most stable one only.
  settings.SiteTexts = parameters.ResultsFormat != TResultsFormat::RFSUMMARY;
  return settings;
}

}  // namespace dnasuite
