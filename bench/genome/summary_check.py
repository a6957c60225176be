#!/usr/bin/env python3
"""Checks zl5cmdl's summary format against its table format of the same run.

Derives from the table's rows, for each probe: the number of sites, of targets with one, of
sites by mismatch count (m0..mK, beyond K in `more`), the site of lowest dG (the first in the
table's order among equals: its dG, target, strand, start and Tm) and the next-lowest dG among
the others, and compares them with the summary's columns of those names (columns read by name
from the header lines; a column the summary lacks is not compared). The summary must hold one
row per probe of the probe file, in order. A probe without a site must show 0 sites and `.`
as its best; its targets and m columns may read 0 or `.` (a control probe has `.`).

usage: summary_check.py TABLE SUMMARY PROBES
Prints "equal (P probes, S sites)" and exits 0, or the first differences and exits 1.
"""
import sys


def rows(path, first_column):
    """The header and the rows after the first line whose first field is FIRST_COLUMN."""
    with open(path, newline="") as f:
        header = None
        for line in f:
            fields = line.rstrip("\r\n").split("\t")
            if header is None:
                if fields[0] == first_column:
                    header = {name: i for i, name in enumerate(fields)}
                continue
            if fields != [""]:
                yield header, fields
        if header is None:
            raise SystemExit(f"{path}: no header line starting with {first_column}")


def expected_from_table(path):
    probes = {}
    for h, f in rows(path, "target_index"):
        p = probes.setdefault(int(f[h["probe_index"]]), {"sites": 0, "targets": set(), "m": {}, "dGs": [],
                                                          "best": None})
        p["sites"] += 1
        p["targets"].add(f[h["target_index"]])
        m = int(f[h["mismatches"]])
        p["m"][m] = p["m"].get(m, 0) + 1
        dg = f[h["dG"]]
        p["dGs"].append(dg)
        if p["best"] is None or float(dg) < float(p["best"]["dG"]):
            p["best"] = {"dG": dg, "target": f[h["target"]], "strand": f[h["strand"]],
                         "start": f[h["start"]], "Tm": f[h["Tm"]]}
        p["probe"] = f[h["probe"]]
        p["probe_name"] = f[h["probe_name"]]
    return probes


def main():
    table, summary, probes_path = sys.argv[1:4]
    with open(probes_path) as f:
        n_probes = sum(1 for line in f if line.strip())
    expected = expected_from_table(table)
    faults = []
    n_rows = 0
    n_sites = 0
    for h, f in rows(summary, "probe_index"):
        def col(name):
            return f[h[name]] if name in h and h[name] < len(f) else None

        index = int(col("probe_index"))
        if index != n_rows:
            faults.append(f"row {n_rows + 1}: probe_index {index}, expected {n_rows}")
            break
        n_rows += 1
        e = expected.get(index)
        want = {}
        if e is None:
            want["sites"] = "0"
            for name in h:
                if name.startswith("best_") or name == "second_dG":
                    want[name] = "."
        else:
            n_sites += e["sites"]
            want["sites"] = str(e["sites"])
            want["targets"] = str(len(e["targets"]))
            for name in h:
                if name[:1] == "m" and name[1:].isdigit():
                    want[name] = str(e["m"].get(int(name[1:]), 0))
            if "more" in h:
                k = max(int(name[1:]) for name in h if name[:1] == "m" and name[1:].isdigit())
                want["more"] = str(sum(n for m, n in e["m"].items() if m > k))
            for key, value in e["best"].items():
                want["best_" + key] = value
            others = list(e["dGs"])
            others.remove(e["best"]["dG"])
            want["second_dG"] = min(others, key=float) if others else "."
            want["probe"] = e["probe"]
            want["probe_name"] = e["probe_name"]
        for name, value in want.items():
            got = col(name)
            if got is not None and got != value:
                faults.append(f"probe {index}: {name} {got}, expected {value}")
        if e is None:
            for name in h:
                if name == "targets" or (name[:1] == "m" and name[1:].isdigit()) or name == "more":
                    if col(name) not in ("0", "."):
                        faults.append(f"probe {index}: {name} {col(name)} without a site")
        if len(faults) >= 10:
            break
    if not faults and n_rows != n_probes:
        faults.append(f"{n_rows} rows for {n_probes} probes")
    if faults:
        print("DIFFER: " + "; ".join(faults[:10]))
        return 1
    print(f"equal ({n_rows} probes, {n_sites} sites)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
