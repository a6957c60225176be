#!/usr/bin/env python3
"""Writes probes sampled from a genome, deterministically from a seed.

Each probe is copied from a random position of a random strand of the genome (windows
holding anything but A, C, G, T are skipped) and then gets a random number of random
substitutions between 0 and the maximum. One probe per line, upper case.

usage: make_probes.py GENOME.fa COUNT LENGTH MAXSUBS SEED OUT

LENGTH is one length, or a range such as 18-30 from which each probe draws its own length
(probes of mixed lengths, as primer sets and oligo pools balanced by Tm are).

The records are sampled as one sequence, joined end to end. That sequence is written to a
scratch file beside OUT and mapped, not held, so that a genome of gigabases samples in little
memory. OUT is written under a temporary name and renamed when complete.
"""
import mmap
import os
import random
import sys
import tempfile

COMP = str.maketrans("ACGT", "TGCA")


def join_records(path, scratch):
    """Writes the bases of every record of the FASTA file PATH, upper case and end to end, to
    the binary file SCRATCH; returns their number."""
    n = 0
    with open(path, "rb") as f:
        for line in f:
            if not line.startswith(b">"):
                bases = line.strip().upper()
                scratch.write(bases)
                n += len(bases)
    scratch.flush()
    return n


def main():
    genome_path, count, length, maxsubs, seed, out = sys.argv[1:7]
    lo, _, hi = length.partition("-")
    lo = int(lo)
    hi = int(hi) if hi else None
    count, maxsubs, seed = int(count), int(maxsubs), int(seed)
    with tempfile.TemporaryFile(dir=os.path.dirname(os.path.abspath(out))) as scratch:
        size = join_records(genome_path, scratch)
        with mmap.mmap(scratch.fileno(), size, access=mmap.ACCESS_READ) as genome:
            probes = sample(genome, size, count, lo, hi, maxsubs, seed)
    with open(out + ".tmp", "w") as f:
        f.write("\n".join(probes) + "\n")
    os.replace(out + ".tmp", out)


def sample(genome, size, count, lo, hi, maxsubs, seed):
    rng = random.Random(seed)
    probes = []
    while len(probes) < count:
        length = lo if hi is None else rng.randint(lo, hi)
        start = rng.randrange(0, size - length + 1)
        word = genome[start:start + length].decode("ascii", "replace")
        if set(word) - set("ACGT"):
            continue
        if rng.random() < 0.5:
            word = word.translate(COMP)[::-1]
        word = list(word)
        for pos in rng.sample(range(length), rng.randint(0, maxsubs)):
            word[pos] = rng.choice([b for b in "ACGT" if b != word[pos]])
        probes.append("".join(word))
    return probes


if __name__ == "__main__":
    main()
