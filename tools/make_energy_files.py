#!/usr/bin/env python3
"""Writes data/NNdata2.thm and data/InitialVal.thm from published DNA nearest-neighbour
parameters.

Needs Biopython (Debian: python3-biopython) for its tables of enthalpies and entropies;
the build and the tests never run this script, they read the files it wrote.

    /usr/bin/python3 tools/make_energy_files.py [data-dir]

Keys: the two letters of one strand 5'->3', then the facing letters 3'->5' ("AG/TT" is
A.T followed by G.T). Each stack is written once; the program fills the reading from the
other strand (the four letters reversed) itself.
"""
import itertools
import os
import sys

from Bio.SeqUtils import MeltingTemp

T37 = 310.15  # 37 degrees C in kelvin

# Published free energies at 37 C of the ten Watson-Crick stacks and the initiation and
# symmetry terms (SantaLucia 1998, Table 2); the tables below give enthalpy and entropy only.
WATSON_CRICK_GIBBS = {
    "AA/TT": -1.00, "AT/TA": -0.88, "TA/AT": -0.58, "CA/GT": -1.45, "GT/CA": -1.44,
    "CT/GA": -1.28, "GA/CT": -1.30, "CG/GC": -2.17, "GC/CG": -2.24, "GG/CC": -1.84,
}
INITIATION = [  # name, enthalpy kcal/mol, entropy cal/(K mol), free energy kcal/mol
    ("GC", 0.1, -2.8, 0.98),
    ("AT", 2.3, 4.1, 1.03),
    ("SM", 0.0, -1.4, 0.43),
]

PAIRS = {("A", "T"), ("T", "A"), ("G", "C"), ("C", "G")}

# Mismatch families in the order of their sources, by the mismatched pair (either strand).
FAMILIES = [
    ("G.T", {"G", "T"}, "Allawi H.T., SantaLucia J. Jr. (1997) Biochemistry 36:10581-10594"),
    ("G.A", {"G", "A"}, "Allawi H.T., SantaLucia J. Jr. (1998) Biochemistry 37:2170-2179"),
    ("C.T", {"C", "T"}, "Allawi H.T., SantaLucia J. Jr. (1998) Nucleic Acids Res. 26:2694-2701"),
    ("A.C", {"A", "C"}, "Allawi H.T., SantaLucia J. Jr. (1998) Biochemistry 37:9435-9444"),
    ("A.A, C.C, G.G, T.T", None,
     "Peyret N., Seneviratne P.A., Allawi H.T., SantaLucia J. Jr. (1999) Biochemistry 38:3468-3477"),
]


def key_of(stack):
    top, bottom = stack.split("/")
    return top + bottom


def reversed_key(key):
    return key[::-1]


def mismatched_pairs(key):
    return [(key[i], key[i + 2]) for i in range(2) if (key[i], key[i + 2]) not in PAIRS]


def family_of(key):
    pairs = mismatched_pairs(key)
    first = pairs[0]
    if len(pairs) == 2:
        return 0  # the tandem G.T stacks come with the G.T paper
    if first[0] == first[1]:
        return 4
    for index, (_, letters, _) in enumerate(FAMILIES[:4]):
        if set(first) == letters:
            return index
    raise ValueError(key)


def gibbs37(enthalpy, entropy):
    return round(enthalpy - T37 * entropy / 1000.0, 2)


def number(value, decimals):
    text = f"{value:.{decimals}f}"
    return "0." + "0" * decimals if float(text) == 0 else text


def line(key, enthalpy, entropy, gibbs):
    return "\t".join([">" + key[:2], key[2:], number(enthalpy, 1), number(entropy, 1),
                      number(gibbs, 2)])


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data")

    watson_crick = []
    for stack, gibbs in WATSON_CRICK_GIBBS.items():
        enthalpy, entropy = MeltingTemp.DNA_NN3[stack]
        watson_crick.append((key_of(stack), enthalpy, entropy, gibbs))

    families = [[] for _ in FAMILIES]
    for stack, (enthalpy, entropy) in MeltingTemp.DNA_IMM1.items():
        key = key_of(stack)
        if "I" in key:
            continue  # inosine is no base of this program
        assert round(enthalpy, 1) == enthalpy and round(entropy, 1) == entropy, stack
        families[family_of(key)].append((key, enthalpy, entropy, gibbs37(enthalpy, entropy)))

    # Every reading of every stack is filled exactly once.
    readings = {}
    for key, *values in watson_crick + [row for family in families for row in family]:
        for reading in {key, reversed_key(key)}:
            assert reading not in readings, f"{reading} listed twice"
            readings[reading] = values
    bases = "ACGT"
    all_keys = ["".join(letters) for letters in itertools.product(bases, repeat=4)]
    perfect = [k for k in all_keys if not mismatched_pairs(k)]
    single = [k for k in all_keys if len(mismatched_pairs(k)) == 1]
    assert len(perfect) == 16 and all(k in readings for k in perfect)
    assert len(single) == 96 and all(k in readings for k in single)

    lines = [
        "Nearest-neighbour stack energies of DNA duplexes, with mismatches.",
        "Data lines: '>' and the two letters of one strand 5'->3', TAB, the facing letters",
        "3'->5', TAB, enthalpy (kcal/mol), TAB, entropy (cal/(K mol)), TAB, free energy at",
        "37 C (kcal/mol). Each stack once: its reading from the other strand (the four",
        "letters reversed) takes the same values. 1 M NaCl.",
        "",
        "Watson-Crick stacks: SantaLucia J. Jr. (1998) Proc. Natl. Acad. Sci. USA 95:1460-1465",
        "(unified parameters; the same as Allawi & SantaLucia 1997), published free energies.",
    ]
    lines += [line(*row) for row in watson_crick]
    for (name, _, source), rows in zip(FAMILIES, families):
        lines += ["", f"{name} mismatches: {source}",
                  "free energy = enthalpy - 310.15 K x entropy, to two decimals."]
        lines += [line(*row) for row in rows]
    with open(os.path.join(out_dir, "NNdata2.thm"), "w", newline="\n") as out:
        out.write("\n".join(lines) + "\n")

    init_lines = [
        "Duplex initiation and symmetry energies of DNA.",
        "Data lines: '>' and GC (each end closed by a G.C pair), AT (each end closed by an",
        "A.T pair) or SM (self-complementary duplex), TAB, enthalpy (kcal/mol), TAB, entropy",
        "(cal/(K mol)), TAB, free energy at 37 C (kcal/mol).",
        "SantaLucia J. Jr. (1998) Proc. Natl. Acad. Sci. USA 95:1460-1465, 1 M NaCl.",
    ]
    init_lines += ["\t".join([">" + name, number(h, 1), number(s, 1), number(g, 2)])
                   for name, h, s, g in INITIATION]
    with open(os.path.join(out_dir, "InitialVal.thm"), "w", newline="\n") as out:
        out.write("\n".join(init_lines) + "\n")


if __name__ == "__main__":
    main()
