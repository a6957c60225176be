// The text zlpcr writes for a product: a row of the table, or a FASTA record.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "OligoSites.h"
#include "Products.h"
#include "thermo/Conditions.h"

namespace dnasuite {

class TOligoMismatch;

// The header line of the table, without its line end.
inline constexpr std::string_view kProductTableHeader =
    "pair\ttarget\tstart\tend\tlength\tkind\t"
    "forward_strand\tforward_start\tforward_mismatches\tforward_mismatch_positions\tforward_dG\tforward_Tm\t"
    "reverse_strand\treverse_start\treverse_mismatches\treverse_mismatch_positions\treverse_dG\treverse_Tm\t"
    "probe_strand\tprobe_start\tprobe_mismatches\tprobe_mismatch_positions\tprobe_dG\tprobe_Tm";

// An oligo at one of its sites, or nowhere (Site null: a probe not given, or with no site
// inside the product).
struct TPlacedOligo {
  const std::string* Oligo = nullptr;
  const TOligoSite* Site = nullptr;
};

// A product with what names it and the oligos at its sites: First and Second as in TProduct.
struct TProductView {
  std::string_view Pair;
  std::string_view Target;  // the first word of the target's title, "." when it has none
  const TProduct* Product = nullptr;
  TPlacedOligo First;
  TPlacedOligo Second;
  TPlacedOligo Probe;
};

// The melting temperatures of the oligo sites of products, each worked out once: a site of a
// repeat family is in many products (every pair of its sites in range makes one). Keyed by
// the site, which belongs to one oligo's list; one per thread.
class TSiteTms {
 public:
  // SiteTm of the placed oligo at its site (see AppendProductRow).
  double Of(const TPlacedOligo& placed, TOligoMismatch& model, const TConditions& conditions);
  void Clear() { FTms.clear(); }

 private:
  std::unordered_map<const TOligoSite*, double> FTms;
};

// Appends the product's table row and its line end to text: the product, then for each of
// its first and second primer site and its probe site the strand (d top, c other), start
// (1-based on the top strand), mismatches, their positions (1-based from the oligo's 5' end,
// comma-separated, "." for none), free energy and melting temperature of the duplex, both
// with two decimals; "." in all six for no probe site, and for a temperature the model
// cannot give. The free energy is the search's; the temperature is the site's under
// conditions (SiteTm), as every program of the suite reports it, for an oligo with IUPAC
// letters that of the variant ResolveVariant picks for the site (the one whose free energy
// the search gave); model evaluates the duplex, tms keeps the temperatures.
void AppendProductRow(std::string& text, const TProductView& view, TOligoMismatch& model,
                      const TConditions& conditions, TSiteTms& tms);

// Appends the product's FASTA record: a title ">pair target:start-end strand kind", then the
// product's bases on one line, read from the forward end: the top strand ("+") when the first
// site is on it, else the other strand ("-", the bases reverse-complemented). bases holds the
// target's top strand from product Start to End.
void AppendProductFasta(std::string& text, const TProductView& view, std::string_view bases);

}  // namespace dnasuite
