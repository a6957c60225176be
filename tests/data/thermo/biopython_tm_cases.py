#!/usr/bin/env python3
"""Melting temperatures of perfectly paired duplexes from Biopython, as reference values.

Prints one case a line: probe Na Mg dNTP formamide DMSO Cp Ct Tm, concentrations in mol/L,
co-solvents in % v/v, Tm in degrees C. The cases are drawn from a fixed seed, so every run
prints the same table: lengths 15-60, G+C 20-80 %, Na+ 0.01-1 M, Mg2+ 0 or 0.1-10 mM,
dNTP 0-2 mM, formamide 0-50 %, DMSO 0-10 %, probe and target 1e-9 to 1e-5 M (the target
below and above the probe, and at trace level).

The nearest-neighbour table is Allawi & SantaLucia 1997 (DNA_NN3), whose values the suite's
energy files hold. Without magnesium the salt enters the entropy (saltcorr 5); with it, the
Owczarzy 2008 correction (saltcorr 7). dnac1 is the more concentrated strand.

Exits with status 3 when Biopython cannot be imported.
"""
import math
import random
import sys

try:
    from Bio.SeqUtils import MeltingTemp as mt
except ImportError as error:
    print("Biopython is not installed: " + str(error), file=sys.stderr)
    sys.exit(3)

COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A"}


def log_uniform(rng, low, high):
    return math.exp(rng.uniform(math.log(low), math.log(high)))


def probe(rng):
    while True:
        length = rng.randint(15, 60)
        gc = round(rng.uniform(0.2, 0.8) * length)
        letters = [rng.choice("GC") for _ in range(gc)] + [rng.choice("AT") for _ in range(length - gc)]
        rng.shuffle(letters)
        seq = "".join(letters)
        if seq != "".join(COMPLEMENT[b] for b in reversed(seq)):
            return seq


def main():
    rng = random.Random(20261213)
    for case in range(240):
        seq = probe(rng)
        na = log_uniform(rng, 0.01, 1.0)
        mg = 0.0 if case % 3 == 0 else log_uniform(rng, 1e-4, 1e-2)
        dntp = 0.0 if case % 4 == 1 else rng.uniform(0.0, 2e-3)
        formamide = 0.0 if case % 5 == 2 else rng.uniform(0.0, 50.0)
        dmso = 0.0 if case % 5 == 3 else rng.uniform(0.0, 10.0)
        cp = log_uniform(rng, 1e-9, 1e-5)
        ct = 0.0 if case % 7 == 4 else log_uniform(rng, 1e-9, 1e-5)
        high, low = max(cp, ct), min(cp, ct)
        if mg > 0.0:
            tm = mt.Tm_NN(seq, nn_table=mt.DNA_NN3, dnac1=high * 1e9, dnac2=low * 1e9, Na=na * 1e3,
                          Mg=mg * 1e3, dNTPs=dntp * 1e3, saltcorr=7)
        else:
            tm = mt.Tm_NN(seq, nn_table=mt.DNA_NN3, dnac1=high * 1e9, dnac2=low * 1e9, Na=na * 1e3,
                          saltcorr=5)
        tm = mt.chem_correction(tm, DMSO=dmso, fmd=formamide)
        print(seq, repr(na), repr(mg), repr(dntp), repr(formamide), repr(dmso), repr(cp), repr(ct), repr(tm))


if __name__ == "__main__":
    main()
