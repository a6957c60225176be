/*
 * Builds the text zlpcr writes for each product, either as a tab-separated table row or as a FASTA
 * record. AppendProductRow writes the product's own fields, then one six-column group for each of
 * the first site, second site and probe site through AppendOligo. For each group's melting
 * temperature, AppendOligo asks the caller's TSiteTms, which computes each site's temperature once
 * and keeps it. AppendProductFasta uses only the view and the product's bases and needs no model.
 */
#include "ProductText.h"

#include <charconv>
#include <cmath>

#include "search/SiteEvaluation.h"
#include "thermo/OligoMismatch.h"
#include "thermo/SiteMelting.h"

namespace dnasuite {

namespace {

// Two decimals with a point, whatever the locale.
void AppendFixed(std::string& text, double value) {
  char digits[400];  // a double in fixed notation has at most 309 integer digits
  const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 2);
  text.append(digits, result.ptr);
}

void AppendOligo(std::string& text, const TPlacedOligo& placed, TOligoMismatch& model,
                 const TConditions& conditions, TSiteTms& tms) {
  // With no site, all six columns of the group (strand, start, count, positions, dG, Tm) get ".",
  // so every row keeps the header's column count.
  if (placed.Site == nullptr) {
    text += ".\t.\t.\t.\t.\t.";
    return;
  }
  const TOligoSite& site = *placed.Site;
  text += site.Strand == TStrand::TSCOMPLEMENTARY ? 'c' : 'd';
  text += '\t';
  text += std::to_string(site.Start);
  text += '\t';
  text += std::to_string(site.MismatchAt.size());
  text += '\t';
  for (std::size_t i = 0; i < site.MismatchAt.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(site.MismatchAt[i]);
  }
  // The positions column is "." for a site with no mismatches, never empty, so tab-split readers
  // see a value.
  if (site.MismatchAt.empty()) text += '.';
  text += '\t';
  AppendFixed(text, site.G);
  text += '\t';
  const double tm = tms.Of(placed, model, conditions);
  // A temperature the model cannot give comes back as NaN or infinity and is written as ".", not
  // as text from to_chars.
  if (std::isfinite(tm))
    AppendFixed(text, tm);
  else
    text += '.';
}

}  // namespace

double TSiteTms::Of(const TPlacedOligo& placed, TOligoMismatch& model, const TConditions& conditions) {
  // The placeholder 0.0 goes in first so one hash lookup both finds a cached value and reserves
  // its slot; the key is the site's address, so a site shared by many products is worked out once.
  const auto [at, added] = FTms.try_emplace(placed.Site, 0.0);
  if (!added) return at->second;
  // The duplex as the search evaluated it: the same strands, frayed ends taken out, and for
  // an oligo with IUPAC letters the variant whose free energy the search gave.
  const std::string& oligo = *placed.Oligo;
  const std::string_view facing = placed.Site->Sequence;
  at->second = IsDegenerateProbe(oligo) ? SiteTm(model, ResolveVariant(model, oligo, facing), facing, conditions)
                                        : SiteTm(model, oligo, facing, conditions);
  return at->second;
}

void AppendProductRow(std::string& text, const TProductView& view, TOligoMismatch& model,
                      const TConditions& conditions, TSiteTms& tms) {
  const TProduct& product = *view.Product;
  text += view.Pair;
  text += '\t';
  text += view.Target;
  text += '\t';
  text += std::to_string(product.Start);
  text += '\t';
  text += std::to_string(product.End);
  text += '\t';
  text += std::to_string(product.Length());
  text += '\t';
  text += KindName(product.Kind);
  text += '\t';
  AppendOligo(text, view.First, model, conditions, tms);
  text += '\t';
  AppendOligo(text, view.Second, model, conditions, tms);
  text += '\t';
  AppendOligo(text, view.Probe, model, conditions, tms);
  text += '\n';
}

void AppendProductFasta(std::string& text, const TProductView& view, std::string_view bases) {
  const TProduct& product = *view.Product;
  // A product with no first site is written as the top strand.
  const bool top = view.First.Site == nullptr || view.First.Site->Strand == TStrand::TSDIRECT;
  text += '>';
  text += view.Pair;
  text += ' ';
  text += view.Target;
  text += ':';
  text += std::to_string(product.Start);
  text += '-';
  text += std::to_string(product.End);
  text += top ? " + " : " - ";
  text += KindName(product.Kind);
  text += '\n';
  if (top)
    text += bases;
  else
    text += GetComplement(bases);
  text += '\n';
}

}  // namespace dnasuite
