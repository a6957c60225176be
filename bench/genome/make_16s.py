#!/usr/bin/env python3
"""Writes a database of related sequences, like a 16S rRNA collection, from a seed.

A few random ancestors; each sequence is one ancestor with a given share of its bases
substituted at random. Written as one multi-record file and as one file per sequence (with
a target list naming them), plus probes copied from random places and strands of the
ancestors, one per line.

usage: make_16s.py ANCESTORS LENGTH COUNT RATE PROBES PROBELEN SEED OUTDIR
                   [--name NAME] [--gzip] [--one-file]
  PROBES      a probe count, or several separated by commas (1000,10000): one set of the
              largest count is drawn and each file holds its first N probes, so the sets nest
  --name      file names' stem (default db16s): NAME.fa, NAME_list.txt, NAME_probes.txt,
              or NAME_probes_N.txt for each count when several are given
  --gzip      the multi-record file compressed (NAME.fa.gz, byte for byte the same each run)
  --one-file  no file per sequence and no target list (for databases of 10^5 records and more)

The same arguments give the same files whatever the options, which only change how they are
written. Every file is written under a temporary name and renamed when complete.
"""
import argparse
import gzip
import io
import os
import random

COMP = str.maketrans("ACGT", "TGCA")


def finished(path):
    """Renames PATH.tmp into PATH."""
    os.replace(path + ".tmp", path)


def main():
    ap = argparse.ArgumentParser(description="Writes a 16S-like database of related sequences.")
    for name in ("ancestors", "length", "count", "rate", "probes", "probelen", "seed", "outdir"):
        ap.add_argument(name)
    ap.add_argument("--name", default="db16s")
    ap.add_argument("--gzip", action="store_true")
    ap.add_argument("--one-file", action="store_true")
    a = ap.parse_args()
    n_anc, length, count, plen = int(a.ancestors), int(a.length), int(a.count), int(a.probelen)
    probe_counts = [int(c) for c in a.probes.split(",")]
    rate = float(a.rate)
    out = a.outdir
    rng = random.Random(int(a.seed))
    ancestors = ["".join(rng.choice("ACGT") for _ in range(length)) for _ in range(n_anc)]
    changes = round(length * rate)
    if not a.one_file:
        os.makedirs(os.path.join(out, "seqs"), exist_ok=True)
    os.makedirs(out, exist_ok=True)
    names = []
    db_path = os.path.join(out, a.name + (".fa.gz" if a.gzip else ".fa"))
    raw = open(db_path + ".tmp", "wb")
    # mtime 0: the compressed file depends on the arguments alone.
    packed = gzip.GzipFile(filename="", mode="wb", fileobj=raw, mtime=0) if a.gzip else None
    with io.TextIOWrapper(packed or raw, encoding="ascii", newline="\n") as db:
        for i in range(count):
            s = list(ancestors[rng.randrange(n_anc)])
            for pos in rng.sample(range(length), changes):
                s[pos] = rng.choice([b for b in "ACGT" if b != s[pos]])
            text = "".join(s)
            lines = "\n".join(text[k:k + 70] for k in range(0, len(text), 70))
            record = f">seq{i:05d}\n{lines}\n"
            db.write(record)
            if not a.one_file:
                name = os.path.abspath(os.path.join(out, "seqs", f"seq{i:05d}.fa"))
                with open(name, "w") as f:
                    f.write(record)
                names.append(name)
    if packed:
        raw.close()
    finished(db_path)
    if not a.one_file:
        with open(os.path.join(out, a.name + "_list.txt.tmp"), "w") as f:
            f.write("\n".join(names) + "\n")
        finished(os.path.join(out, a.name + "_list.txt"))
    probes = []
    for _ in range(max(probe_counts)):
        anc = ancestors[rng.randrange(n_anc)]
        start = rng.randrange(0, length - plen + 1)
        word = anc[start:start + plen]
        if rng.random() < 0.5:
            word = word.translate(COMP)[::-1]
        probes.append(word)
    for n in probe_counts:
        path = os.path.join(out, a.name + ("_probes.txt" if len(probe_counts) == 1 else f"_probes_{n}.txt"))
        with open(path + ".tmp", "w") as f:
            f.write("\n".join(probes[:n]) + "\n")
        finished(path)


if __name__ == "__main__":
    main()
