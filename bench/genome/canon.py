#!/usr/bin/env python3
"""Turns search results into one canonical list of sites, one per line:
probe number, strand (+ when the probe reads as the stored target, - when its reverse
complement does), target (the first word of its FASTA title) and the 0-based leftmost
target offset, sorted.

usage: canon.py zl5cmdl RESULTS PROBES   (compressed or detailed results format)
       canon.py bowtie  OUTPUT           (bowtie's default output, reads given with -r)
       canon.py seqkit  OUTPUT PROBES    (seqkit locate tabular output)
"""
import sys


def probe_lengths(path):
    with open(path, newline="") as f:
        return [len(line) for line in f.read().replace("\r\n", "\n").replace("\r", "\n").split("\n") if line]


def zl5cmdl(path, probes_path):
    lengths = probe_lengths(probes_path)
    sites = set()
    with open(path, newline="") as f:
        lines = f.read().split("\r\n")
    i = 0
    # Skip the header: the compressed one starts with '#', the detailed one has 3 lines.
    if lines and lines[0].startswith("#"):
        while i < len(lines) and lines[i].startswith("#"):
            i += 1
    else:
        i = 3
    target_len = None
    target = None
    while i < len(lines):
        line = lines[i]
        if not line:
            i += 1
            continue
        if not line.endswith("\\"):
            # A target block: name, length, path.
            target = line.lstrip(">").split()[0] if line.lstrip(">").split() else ""
            target_len = int(lines[i + 1])
            i += 3
            continue
        fields = line.split("\\")[:-1]
        count = int(fields[0])
        if len(fields) == 3 * count + 3:   # compressed
            probe_no = int(fields[1])
            per_site = [(probe_no, fields[3 + 3 * k]) for k in range(count)]
        else:                               # detailed
            per_site = [(int(fields[1 + 5 * k]), fields[3 + 5 * k]) for k in range(count)]
        for probe_no, pos in per_site:
            if pos == "-1":
                continue  # control line
            L = lengths[probe_no]
            p = int(pos[:-1])
            if pos.endswith("d"):
                sites.add((probe_no, "+", target, p - 1))
            else:
                sites.add((probe_no, "-", target, target_len - p - L + 1))
        i += 1
    return sites


def bowtie(path):
    sites = set()
    with open(path) as f:
        for line in f:
            cols = line.rstrip("\n").split("\t")
            sites.add((int(cols[0]), cols[1], cols[2].split()[0], int(cols[3])))
    return sites


def seqkit(path, probes_path):
    sites = set()
    with open(path) as f:
        next(f, None)
        for line in f:
            cols = line.rstrip("\n").split("\t")
            sites.add((int(cols[1]), cols[3], cols[0].split()[0], int(cols[4]) - 1))
    return sites


def main():
    kind = sys.argv[1]
    if kind == "zl5cmdl":
        sites = zl5cmdl(sys.argv[2], sys.argv[3])
    elif kind == "bowtie":
        sites = bowtie(sys.argv[2])
    else:
        sites = seqkit(sys.argv[2], sys.argv[3])
    for s in sorted(sites):
        print("\t".join(str(field) for field in s))


if __name__ == "__main__":
    main()
