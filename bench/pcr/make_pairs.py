#!/usr/bin/env python3
"""Primer pairs sampled from a genome, for timing zlpcr and comparing it with other tools.

Writes a zlpcr pairs file (name, forward, reverse, probe; tab-separated): each pair's forward
primer is a stretch of the genome's first record, its reverse primer the reverse complement
of a stretch downstream, so that every pair has at least the product it was sampled from;
the probe is a stretch between them. Stretches holding anything but A, C, G, T are passed
over. The same seed gives the same pairs.

    make_pairs.py GENOME.fa COUNT [--seed N] [--primer 20] [--probe 25]
                  [--min 100] [--max 1000] [--no-probe] [--mutate K] > pairs.tsv

With --mutate K each primer gets up to K bases changed at random places (its 3' end
included), so that the sites differ from the primers as far as the search allows.
"""
import argparse
import gzip
import random
import sys


def first_record(path):
    opener = gzip.open if path.endswith(".gz") else open
    parts = []
    with opener(path, "rt") as handle:
        seen_title = False
        for line in handle:
            if line.startswith(">"):
                if seen_title:
                    break
                seen_title = True
                continue
            parts.append(line.strip().upper())
    return "".join(parts)


def reverse_complement(seq):
    return seq.translate(str.maketrans("ACGT", "TGCA"))[::-1]


def mutated(oligo, rng, most):
    letters = list(oligo)
    for _ in range(rng.randint(0, most)):
        at = rng.randrange(len(letters))
        letters[at] = rng.choice([b for b in "ACGT" if b != letters[at]])
    return "".join(letters)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("genome")
    parser.add_argument("count", type=int)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--primer", type=int, default=20)
    parser.add_argument("--probe", type=int, default=25)
    parser.add_argument("--min", type=int, default=100)
    parser.add_argument("--max", type=int, default=1000)
    parser.add_argument("--no-probe", action="store_true")
    parser.add_argument("--mutate", type=int, default=0)
    args = parser.parse_args()

    genome = first_record(args.genome)
    rng = random.Random(args.seed)
    plain = set("ACGT")
    written = 0
    tries = 0
    while written < args.count:
        tries += 1
        if tries > 100 * args.count + 1000:
            sys.exit("make_pairs.py: too few clean stretches in " + args.genome)
        length = rng.randint(args.min, args.max)
        start = rng.randrange(0, len(genome) - length)
        amplicon = genome[start:start + length]
        if not set(amplicon) <= plain:
            continue
        forward = mutated(amplicon[:args.primer], rng, args.mutate)
        reverse = mutated(reverse_complement(amplicon[-args.primer:]), rng, args.mutate)
        fields = ["pair%d" % (written + 1), forward, reverse]
        if not args.no_probe:
            middle = (length - args.probe) // 2
            fields.append(amplicon[middle:middle + args.probe])
        print("\t".join(fields))
        written += 1


if __name__ == "__main__":
    main()
