#!/usr/bin/env python3
"""Writes probes sampled from a genome, deterministically from a seed.

Each probe is copied from a random position of a random strand of the genome (windows
holding anything but A, C, G, T are skipped) and then gets a random number of random
substitutions between 0 and the maximum. One probe per line, upper case.

usage: make_probes.py GENOME.fa COUNT LENGTH MAXSUBS SEED OUT

LENGTH is one length, or a range such as 18-30 from which each probe draws its own length
(probes of mixed lengths, as primer sets and oligo pools balanced by Tm are).
"""
import random
import sys

COMP = str.maketrans("ACGT", "TGCA")


def read_fasta(path):
    parts = []
    with open(path) as f:
        for line in f:
            if not line.startswith(">"):
                parts.append(line.strip().upper())
    return "".join(parts)


def main():
    genome_path, count, length, maxsubs, seed, out = sys.argv[1:7]
    lo, _, hi = length.partition("-")
    lo = int(lo)
    hi = int(hi) if hi else None
    count, maxsubs, seed = int(count), int(maxsubs), int(seed)
    genome = read_fasta(genome_path)
    rng = random.Random(seed)
    probes = []
    while len(probes) < count:
        length = lo if hi is None else rng.randint(lo, hi)
        start = rng.randrange(0, len(genome) - length + 1)
        word = genome[start:start + length]
        if set(word) - set("ACGT"):
            continue
        if rng.random() < 0.5:
            word = word.translate(COMP)[::-1]
        word = list(word)
        for pos in rng.sample(range(length), rng.randint(0, maxsubs)):
            word[pos] = rng.choice([b for b in "ACGT" if b != word[pos]])
        probes.append("".join(word))
    with open(out, "w") as f:
        f.write("\n".join(probes) + "\n")


if __name__ == "__main__":
    main()
