// The products a primer pair can make on one target, from the sites of its primers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "OligoSites.h"

namespace dnasuite {

// FR: a forward and a reverse primer site; FF and RR: two sites of one primer.
enum class TProductKind : std::uint8_t { FR, FF, RR };

const char* KindName(TProductKind kind);

// A product: the stretch Start..End (1-based, top strand) between the 5' ends of its two
// primer sites, both included. For FR, First is the forward primer's site and Second the
// reverse primer's (either may be the one on the top strand: the forward primer's strand
// tells the product's orientation); for FF and RR, First is the site on the top strand
// (which extends rightwards) and Second the one on the other strand. Each indexes the site
// list of its primer.
struct TProduct {
  std::int64_t Start = 0;
  std::int64_t End = 0;
  TProductKind Kind = TProductKind::FR;
  std::size_t First = 0;
  std::size_t Second = 0;

  std::int64_t Length() const { return End - Start + 1; }
  friend bool operator==(const TProduct&, const TProduct&) = default;
};

// The rules a product keeps.
struct TProductRules {
  std::int64_t MinLength = 50;
  std::int64_t MaxLength = 2000;
};

// Every product of a pair on a target, from the sites of its forward primer (forwardLength
// bases) and reverse primer (reverseLength bases), each list in ascending Start: a site on
// the top strand (extending rightwards) and one on the other strand (extending leftwards)
// face each other when the first does not start after the second, and make a product from
// the first's Start to the second's End when that length is within the rules. Both
// orientations of the target count (the forward primer on either strand), and so do the
// products of one primer alone. A pair whose two primers are one sequence has its products
// listed once, as FR. Ordered by Start, then End, then kind, then the sites.
std::vector<TProduct> FindProducts(std::span<const TOligoSite> forward, std::size_t forwardLength,
                                   std::span<const TOligoSite> reverse, std::size_t reverseLength,
                                   bool samePrimer, const TProductRules& rules);

// The probe site (index into probes, in ascending Start) that lies wholly inside product and
// is nearest its forward end: the 5' end of the first site when that is on the top strand
// (FR with the forward primer there, FF, RR), else the product's End. Among sites as near,
// the one on the top strand. Nothing when none lies inside.
std::optional<std::size_t> ProbeInside(const TProduct& product, bool forwardOnTop, std::span<const TOligoSite> probes,
                                       std::size_t probeLength);

}  // namespace dnasuite
