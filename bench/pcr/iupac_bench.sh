#!/usr/bin/env bash
# Degenerate primers under zl5cmdl -IUPAC yes, timed against the same primers written two other
# ways: with A, C, G and T only (each degenerate letter replaced by the base it was made from),
# and written out as every variant they stand for. The primers are 20-mers sampled from the
# 16S-like database of bench/genome/make_16s.py, each with 1 to 4 positions made degenerate
# by a letter standing for the sampled base among others; the search is -MISMATCHES 2 on both
# strands, one thread. Runs are niced and alternate round by round (the machine's speed
# drifts); each ratio is the median of the rounds' own.
#
#   usage: iupac_bench.sh [--zl PATH] [--runs N] [--count N] [--db FASTA] [--work DIR]
#     --zl PATH   zl5cmdl to time (default build/apps/zl5cmdl/zl5cmdl of the checkout)
#     --runs N    rounds (default 5)
#     --count N   primers sampled (default 40)
#     --db FASTA  the database (default ~/.cache/dnasuite-bench/db16s/db16s.fa, or under
#                 $DNASUITE_BENCH_CACHE)
#     --work DIR  where the inputs and results go (default a new temporary folder)
#
# Prints each set's median wall and CPU seconds and peak memory, the ratios degenerate/A,C,G,T
# and degenerate/variants, and the sites each run reports. The goal: the degenerate set at
# most twice the A, C, G, T set.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cache=${DNASUITE_BENCH_CACHE:-$HOME/.cache/dnasuite-bench}
zl=$root/build/apps/zl5cmdl/zl5cmdl
runs=5
count=40
db=$cache/db16s/db16s.fa
work=
while [ $# -gt 0 ]; do
  case $1 in
    --zl) zl=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --db) db=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "iupac_bench.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$zl" ] || { echo "iupac_bench.sh: no zl5cmdl at $zl (build it, or give --zl)" >&2; exit 2; }
[ -r "$(dirname "$zl")/NNdata2.thm" ] || { echo "iupac_bench.sh: no energy files beside $zl" >&2; exit 2; }
[ -r "$db" ] || { echo "iupac_bench.sh: no database at $db (bench/genome/bench_data.sh makes it)" >&2; exit 2; }
zl=$(cd "$(dirname "$zl")" && pwd)/$(basename "$zl")
work=${work:-$(mktemp -d)}
mkdir -p "$work"
cd "$work"

# The three probe files, from one seeded sample.
python3 - "$db" "$count" <<'EOF'
import itertools
import random
import sys

db, count = sys.argv[1], int(sys.argv[2])
records, parts = [], []
with open(db) as handle:
    for line in handle:
        if line.startswith(">"):
            if parts:
                records.append("".join(parts))
            parts = []
        else:
            parts.append(line.strip().upper())
if parts:
    records.append("".join(parts))
sets = {"R": "AG", "Y": "CT", "S": "CG", "W": "AT", "K": "GT", "M": "AC",
        "B": "CGT", "D": "AGT", "H": "ACT", "V": "ACG", "N": "ACGT"}
rng = random.Random(16)
plain, degenerate = [], []
while len(plain) < count:
    record = rng.choice(records)
    if len(record) < 20:
        continue
    at = rng.randrange(len(record) - 19)
    primer = record[at:at + 20]
    if set(primer) - set("ACGT"):
        continue
    letters = list(primer)
    # Not within the 3' end's last three bases, as primers are usually designed.
    for position in rng.sample(range(17), rng.randint(1, 4)):
        letters[position] = rng.choice(sorted(c for c, bases in sets.items() if primer[position] in bases))
    plain.append(primer)
    degenerate.append("".join(letters))
with open("acgt.txt", "w") as out:
    out.write("".join(p + "\n" for p in plain))
with open("degenerate.txt", "w") as out:
    out.write("".join(p + "\n" for p in degenerate))
with open("variants.txt", "w") as out:
    for primer in degenerate:
        for variant in itertools.product(*[sets.get(c, c) for c in primer]):
            out.write("".join(variant) + "\n")
EOF
echo "$db" >targets.txt
echo "primers: $count 20-mers, $(wc -l <variants.txt) variants; database: $(grep -c '^>' "$db") records"

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "-" }'; }
# run NAME: one timed run of zl5cmdl on NAME.txt; prints "wall cpu peak_mb".
run() {
  /usr/bin/time -v -o "time_$1.txt" nice "$zl" -PROBEFILE "$1.txt" -TARGETLIST targets.txt -OUTFILE "sites_$1.txt" \
    -IUPAC yes -MISMATCHES 2 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000 -THREADS 1 >/dev/null 2>&1 ||
    { echo "FAILED: zl5cmdl on $1.txt" >&2; cat "time_$1.txt" >&2; exit 1; }
  awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,a,":"); w=0; for(i=1;i<=n;i++) w=w*60+a[i]}
              /User time/ {u=$2} /System time/ {s=$2} /Maximum resident set size/ {m=$2/1024}
              END {printf "%s %.2f %.1f\n", w, u+s, m}' "time_$1.txt"
}

names=(degenerate acgt variants)
declare -A walls cpus peaks
vs_acgt=() vs_variants=()
for _ in $(seq "$runs"); do
  declare -A wall=()
  for name in "${names[@]}"; do
    read -r w c p <<<"$(run "$name")"
    wall[$name]=$w
    walls[$name]+=" $w"; cpus[$name]+=" $c"; peaks[$name]+=" $p"
  done
  vs_acgt+=("$(ratio "${wall[degenerate]}" "${wall[acgt]}")")
  vs_variants+=("$(ratio "${wall[degenerate]}" "${wall[variants]}")")
done
printf '%-11s | %8s %8s %9s | %s\n' set "wall s" "cpu s" "peak MB" "sites"
for name in "${names[@]}"; do
  # shellcheck disable=SC2086
  printf '%-11s | %8s %8s %9s | %s\n' "$name" "$(median ${walls[$name]})" "$(median ${cpus[$name]})" \
    "$(median ${peaks[$name]})" "$(grep -c '' "sites_$name.txt")"
done
echo "degenerate / A,C,G,T: $(median "${vs_acgt[@]}")x   degenerate / variants: $(median "${vs_variants[@]}")x (wall, median of $runs rounds)"
echo "files in $work"
