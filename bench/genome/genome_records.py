#!/usr/bin/env python3
"""Writes the record list of a synthetic human-sized genome for make_chromosome --records.

24 chromosomes with the sizes of the human ones in whole megabases (chr1 248 Mb ... chrY
57 Mb, 3.08 Gb in all) and 1,000 unplaced contigs of 10-200 kb, as lines "NAME LENGTH SEED":
record i gets the seed SEED + 1 + i, so no two records share a background.

usage: genome_records.py SCALE SEED OUT
  SCALE  multiplies the chromosome sizes and the number of contigs (1 for the full genome;
         a contig keeps its 10-200 kb)
"""
import random
import sys

CHROMOSOME_MB = [
    ("chr1", 248), ("chr2", 242), ("chr3", 198), ("chr4", 190), ("chr5", 181), ("chr6", 170),
    ("chr7", 159), ("chr8", 145), ("chr9", 138), ("chr10", 133), ("chr11", 135), ("chr12", 133),
    ("chr13", 114), ("chr14", 107), ("chr15", 101), ("chr16", 90), ("chr17", 83), ("chr18", 80),
    ("chr19", 58), ("chr20", 64), ("chr21", 46), ("chr22", 50), ("chrX", 156), ("chrY", 57),
]
CONTIGS = 1000


def main():
    scale, seed, out = float(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    rng = random.Random(seed)
    records = [(name, max(1, round(mb * 1_000_000 * scale))) for name, mb in CHROMOSOME_MB]
    for k in range(max(1, round(CONTIGS * scale))):
        records.append((f"contig{k + 1:04d}", rng.randint(10_000, 200_000)))
    with open(out, "w") as f:
        for i, (name, length) in enumerate(records):
            f.write(f"{name} {length} {seed + 1 + i}\n")


if __name__ == "__main__":
    main()
