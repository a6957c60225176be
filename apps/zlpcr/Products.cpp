#include "Products.h"

#include <algorithm>
#include <tuple>

namespace dnasuite {

namespace {

// Appends the products of the rightward sites of `right` with the leftward sites of `left`
// (leftLength bases), as kind; swap puts the leftward site first (TProduct::First).
void Face(std::span<const TOligoSite> right, std::span<const TOligoSite> left, std::size_t leftLength,
          TProductKind kind, bool swap, const TProductRules& rules, std::vector<TProduct>& products) {
  const auto leftSpan = static_cast<std::int64_t>(leftLength);
  for (std::size_t r = 0; r < right.size(); ++r) {
    const TOligoSite& a = right[r];
    if (a.Strand != TStrand::TSDIRECT) continue;
    // The leftward site b makes a product of length b.Start + leftLength - a.Start: it starts
    // from a.Start on, and from where that length reaches the least allowed.
    const std::int64_t from = std::max(a.Start, a.Start + rules.MinLength - leftSpan);
    const std::int64_t to = a.Start + rules.MaxLength - leftSpan;
    if (to < from) continue;
    auto it = std::lower_bound(left.begin(), left.end(), from,
                               [](const TOligoSite& site, std::int64_t start) { return site.Start < start; });
    for (; it != left.end() && it->Start <= to; ++it) {
      if (it->Strand != TStrand::TSCOMPLEMENTARY) continue;
      const auto l = static_cast<std::size_t>(it - left.begin());
      TProduct product;
      product.Start = a.Start;
      product.End = it->Start + leftSpan - 1;
      product.Kind = kind;
      product.First = swap ? l : r;
      product.Second = swap ? r : l;
      products.push_back(product);
    }
  }
}

}  // namespace

const char* KindName(TProductKind kind) {
  switch (kind) {
    case TProductKind::FR:
      return "FR";
    case TProductKind::FF:
      return "FF";
    case TProductKind::RR:
      return "RR";
  }
  return "FR";
}

std::vector<TProduct> FindProducts(std::span<const TOligoSite> forward, std::size_t forwardLength,
                                   std::span<const TOligoSite> reverse, std::size_t reverseLength,
                                   bool samePrimer, const TProductRules& rules) {
  // Each facing lists its products in order already (its rightward sites by Start, each one's
  // leftward sites by Start) unless two sites of a strand share a Start: the lists are
  // merged, each sorted first when it is not in order.
  const auto order = [](const TProduct& a, const TProduct& b) {
    return std::tie(a.Start, a.End, a.Kind, a.First, a.Second) < std::tie(b.Start, b.End, b.Kind, b.First, b.Second);
  };
  std::vector<TProduct> products;
  const auto merge = [&](std::size_t from) {
    const auto middle = products.begin() + static_cast<std::ptrdiff_t>(from);
    if (!std::is_sorted(middle, products.end(), order)) std::sort(middle, products.end(), order);
    std::inplace_merge(products.begin(), middle, products.end(), order);
  };
  Face(forward, reverse, reverseLength, TProductKind::FR, false, rules, products);
  merge(0);
  // With one sequence for both primers, its sites on either strand are already all paired.
  if (samePrimer) return products;
  std::size_t from = products.size();
  Face(reverse, forward, forwardLength, TProductKind::FR, true, rules, products);
  merge(from);
  from = products.size();
  Face(forward, forward, forwardLength, TProductKind::FF, false, rules, products);
  merge(from);
  from = products.size();
  Face(reverse, reverse, reverseLength, TProductKind::RR, false, rules, products);
  merge(from);
  return products;
}

std::optional<std::size_t> ProbeInside(const TProduct& product, bool forwardOnTop, std::span<const TOligoSite> probes,
                                       std::size_t probeLength) {
  const auto span = static_cast<std::int64_t>(probeLength);
  const auto first = std::lower_bound(probes.begin(), probes.end(), product.Start,
                                      [](const TOligoSite& site, std::int64_t start) { return site.Start < start; });
  // Sites past the last start that still ends inside the product.
  const auto last = std::upper_bound(first, probes.end(), product.End - span + 1,
                                     [](std::int64_t start, const TOligoSite& site) { return start < site.Start; });
  if (first >= last) return std::nullopt;
  if (forwardOnTop) return static_cast<std::size_t>(first - probes.begin());
  // Nearest the product's End: the greatest start, the top strand first among equals.
  auto nearest = last - 1;
  while (nearest != first && (nearest - 1)->Start == nearest->Start) --nearest;
  return static_cast<std::size_t>(nearest - probes.begin());
}

}  // namespace dnasuite
