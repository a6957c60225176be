// Writes the stored seed designs (src/search/seeds/SeedTable.inc) to standard output:
// the search of DesignSeeds with a large effort, for every window of up to 32 bases and up
// to 6 mismatches whose plain pieces are shorter than the heaviest seed. Run after changing the search:
//   cmake --build build --target make_seed_table && build/src/search/make_seed_table >
//   src/search/seeds/SeedTable.inc
#include <cstdio>
#include <cstdlib>

#include "search/seeds/SeedScan.h"

int main(int argc, char** argv) {
  // Arguments: effort, then optionally one length and one mismatch count to search alone.
  const int effort = argc > 1 ? std::atoi(argv[1]) : 8;
  const int onlyLength = argc > 3 ? std::atoi(argv[2]) : 0;
  const int onlyMismatches = argc > 3 ? std::atoi(argv[3]) : 0;
  std::printf("// Written by tools/MakeSeedTable.cpp (effort %d): length, mismatches, weight, shape count,\n",
              effort);
  std::printf("// shapes (bit i: position i compared), placement count, (shape, offset) pairs.\n");
  for (int length = 2; length <= 32; ++length) {
    for (int mismatches = 1; mismatches <= 6 && mismatches < length; ++mismatches) {
      if (onlyLength != 0 && (length != onlyLength || mismatches != onlyMismatches)) continue;
      // Pieces that hold the heaviest seed (11 bases) are made on the spot, with a step.
      if (length / (mismatches + 1) >= 11) continue;
      const dnasuite::TSeedDesign design = dnasuite::SearchSeedDesign(length, mismatches, effort);
      if (!dnasuite::CoversEveryMismatchPattern(design) || design.Shapes.size() > 2 ||
          design.Placements.size() > 48)
        continue;
      std::printf("{%d, %d, %d, %zu, {", length, mismatches, design.Weight, design.Shapes.size());
      for (std::size_t s = 0; s < 2; ++s)
        std::printf("%s0x%X", s ? ", " : "", s < design.Shapes.size() ? design.Shapes[s] : 0U);
      std::printf("}, %zu, {", design.Placements.size());
      for (std::size_t p = 0; p < design.Placements.size(); ++p)
        std::printf("%s%d, %d", p ? ", " : "", design.Placements[p].Shape, design.Placements[p].Offset);
      std::printf("}},\n");
      std::fflush(stdout);
    }
  }
  return 0;
}
