#!/usr/bin/env python3
"""Writes a database of related sequences, like a 16S rRNA collection, from a seed.

A few random ancestors; each sequence is one ancestor with a given share of its bases
substituted at random. Written as one multi-record file and as one file per sequence (with
a target list naming them), plus probes copied from random places and strands of the
ancestors, one per line.

usage: make_16s.py ANCESTORS LENGTH COUNT RATE PROBES PROBELEN SEED OUTDIR
"""
import os
import random
import sys

COMP = str.maketrans("ACGT", "TGCA")


def main():
    n_anc, length, count, rate, n_probes, plen, seed, out = sys.argv[1:9]
    n_anc, length, count, n_probes, plen = int(n_anc), int(length), int(count), int(n_probes), int(plen)
    rate = float(rate)
    rng = random.Random(int(seed))
    ancestors = ["".join(rng.choice("ACGT") for _ in range(length)) for _ in range(n_anc)]
    changes = round(length * rate)
    os.makedirs(os.path.join(out, "seqs"), exist_ok=True)
    names = []
    with open(os.path.join(out, "db16s.fa"), "w") as db:
        for i in range(count):
            s = list(ancestors[rng.randrange(n_anc)])
            for pos in rng.sample(range(length), changes):
                s[pos] = rng.choice([b for b in "ACGT" if b != s[pos]])
            text = "".join(s)
            lines = "\n".join(text[k:k + 70] for k in range(0, len(text), 70))
            record = f">seq{i:05d}\n{lines}\n"
            db.write(record)
            name = os.path.abspath(os.path.join(out, "seqs", f"seq{i:05d}.fa"))
            with open(name, "w") as f:
                f.write(record)
            names.append(name)
    with open(os.path.join(out, "db16s_list.txt"), "w") as f:
        f.write("\n".join(names) + "\n")
    probes = []
    for _ in range(n_probes):
        a = ancestors[rng.randrange(n_anc)]
        start = rng.randrange(0, length - plen + 1)
        word = a[start:start + plen]
        if rng.random() < 0.5:
            word = word.translate(COMP)[::-1]
        probes.append(word)
    with open(os.path.join(out, "db16s_probes.txt"), "w") as f:
        f.write("\n".join(probes) + "\n")


if __name__ == "__main__":
    main()
