#!/usr/bin/env python3
"""Products of zlpcr set beside those of EMBOSS primersearch and seqkit amplicon.

    compare_products.py TARGET_LENGTH ZLPCR_TABLE [--primersearch OUT] [--seqkit BED]

Each product is its pair and its stretch on the target's top strand (1-based, both ends
included); only FR products take part (the others list no FF or RR). Prints, for each other
tool, how many of its products zlpcr lists, and the first few it does not and the other way
round, with the mismatches of the sites where zlpcr knows them.
"""
import argparse
import re


def zlpcr_products(path):
    products = {}
    with open(path) as handle:
        next(handle)
        for line in handle:
            f = line.rstrip("\n").split("\t")
            if f[5] != "FR":
                continue
            products[(f[0], int(f[2]), int(f[3]))] = (f[9], f[15])
    return products


def primersearch_products(path, length):
    products = set()
    pair = None
    hits = []
    with open(path) as handle:
        for line in handle:
            m = re.match(r"Primer name (\S+)", line)
            if m:
                pair = m.group(1)
                continue
            m = re.search(r"hits (forward|reverse) strand at \[?(\d+)\]?", line)
            if m:
                hits.append((m.group(1), int(m.group(2))))
                continue
            m = re.search(r"Amplimer length: (\d+)", line)
            if m:
                size = int(m.group(1))
                forward = [p for s, p in hits if s == "forward"][0]
                products.add((pair, forward, forward + size - 1))
                hits = []
    return products


def seqkit_products(path, length):
    """seqkit's BED lines; a "-" line counts its coordinates on the other strand, from the
    target's far end."""
    products = set()
    with open(path) as handle:
        for line in handle:
            f = line.rstrip("\n").split("\t")
            start, end = int(f[1]) + 1, int(f[2])
            if len(f) > 5 and f[5] == "-":
                start, end = length - end + 1, length - start + 1
            products.add((f[3], start, end))
    return products


def report(name, theirs, ours):
    common = theirs & set(ours)
    print("%s: %d products, %d of them listed by zlpcr; zlpcr lists %d" % (name, len(theirs), len(common), len(ours)))
    missing = sorted(theirs - set(ours))
    extra = sorted(set(ours) - theirs)
    for p in missing[:10]:
        print("  only %s: %s %d-%d (%d bp)" % (name, p[0], p[1], p[2], p[2] - p[1] + 1))
    for p in extra[:10]:
        print("  only zlpcr: %s %d-%d (%d bp) mismatches at %s / %s" % (p[0], p[1], p[2], p[2] - p[1] + 1, *ours[p]))
    if len(missing) > 10 or len(extra) > 10:
        print("  (%d only %s, %d only zlpcr)" % (len(missing), name, len(extra)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("length", type=int)
    parser.add_argument("zlpcr")
    parser.add_argument("--primersearch")
    parser.add_argument("--seqkit")
    args = parser.parse_args()
    ours = zlpcr_products(args.zlpcr)
    if args.primersearch:
        report("primersearch", primersearch_products(args.primersearch, args.length), ours)
    if args.seqkit:
        report("seqkit", seqkit_products(args.seqkit, args.length), ours)


if __name__ == "__main__":
    main()
