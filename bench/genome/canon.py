#!/usr/bin/env python3
"""Turns search results into one canonical list of sites, one per line:
probe number, strand (+ when the probe reads as the stored target, - when its reverse
complement does), target (the first word of its FASTA title) and the 0-based leftmost
target offset, sorted.

usage: canon.py [--unsorted] zl5cmdl RESULTS PROBES   (compressed or detailed results format)
       canon.py [--unsorted] bowtie  OUTPUT           (bowtie's default output, reads given with -r)
       canon.py [--unsorted] seqkit  OUTPUT PROBES    (seqkit locate tabular output)

--unsorted prints each site as it is read, repeats included, in little memory: for tens of
millions of sites, piped through `LC_ALL=C sort -u` (the lines then sort as text).
"""
import sys


def probe_lengths(path):
    with open(path, newline="") as f:
        return [len(line) for line in f.read().replace("\r\n", "\n").replace("\r", "\n").split("\n") if line]


def crlf_lines(path):
    """The lines of PATH split at CR LF only, read a block at a time."""
    with open(path, newline="") as f:
        rest = ""
        while True:
            block = f.read(1 << 20)
            if not block:
                break
            lines = (rest + block).split("\r\n")
            rest = lines.pop()
            yield from lines
        yield rest


def zl5cmdl(path, probes_path):
    lengths = probe_lengths(probes_path)
    lines = crlf_lines(path)
    line = next(lines, None)
    # Skip the header: the compressed one starts with '#', the detailed one has 3 lines.
    if line is not None and line.startswith("#"):
        while line is not None and line.startswith("#"):
            line = next(lines, None)
    else:
        next(lines, None)
        next(lines, None)
        line = next(lines, None)
    target_len = None
    target = None
    while line is not None:
        if not line:
            line = next(lines, None)
            continue
        if not line.endswith("\\"):
            # A target block: name, length, path.
            target = line.lstrip(">").split()[0] if line.lstrip(">").split() else ""
            target_len = int(next(lines))
            next(lines, None)
            line = next(lines, None)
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
                yield (probe_no, "+", target, p - 1)
            else:
                yield (probe_no, "-", target, target_len - p - L + 1)
        line = next(lines, None)


def bowtie(path):
    with open(path) as f:
        for line in f:
            cols = line.rstrip("\n").split("\t")
            yield (int(cols[0]), cols[1], cols[2].split()[0], int(cols[3]))


def seqkit(path, probes_path):
    with open(path) as f:
        next(f, None)
        for line in f:
            cols = line.rstrip("\n").split("\t")
            yield (int(cols[1]), cols[3], cols[0].split()[0], int(cols[4]) - 1)


def main():
    args = sys.argv[1:]
    unsorted = args[:1] == ["--unsorted"]
    if unsorted:
        args = args[1:]
    kind = args[0]
    if kind == "zl5cmdl":
        sites = zl5cmdl(args[1], args[2])
    elif kind == "bowtie":
        sites = bowtie(args[1])
    else:
        sites = seqkit(args[1], args[2])
    if not unsorted:
        sites = sorted(set(sites))
    out = sys.stdout
    for s in sites:
        out.write(f"{s[0]}\t{s[1]}\t{s[2]}\t{s[3]}\n")


if __name__ == "__main__":
    main()
