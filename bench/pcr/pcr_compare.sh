#!/usr/bin/env bash
# zlpcr beside EMBOSS primersearch and seqkit amplicon on one genome: the same sampled pairs,
# each tool's time, and which products each lists. The tools that are not installed are left
# out (scripts/install-deps.sh emboss seqkit installs them). Run it under nice: the machine
# is shared.
#   usage: pcr_compare.sh ZLPCR GENOME.fa PAIRS [WORKDIR]   (PAIRS: how many to sample)
set -euo pipefail
zlpcr=$1
genome=$2
count=$3
work=${4:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
cd "$work"
python3 "$here/make_pairs.py" "$genome" "$count" --mutate "${MUTATE:-0}" >pairs.tsv
cut -f1-3 pairs.tsv >pairs3.tsv
tr '\t' ' ' <pairs3.tsv >pairs.primersearch
length=$(grep -v '^>' "$genome" | tr -d '\n\r' | wc -c)
: >times.txt
timed() { /usr/bin/time -a -o times.txt -f "$1: %e s elapsed, %U s user, %M KB" "${@:2}"; }

# Two runs of zlpcr: under its own rules, and with them relaxed to the others' (no 3' end rule,
# no length range), so the products can be compared one for one.
timed zlpcr "$zlpcr" --mismatches 2 pairs.tsv "$genome" >zlpcr.tsv 2>/dev/null
"$zlpcr" --mismatches 2 --end3 0 --min-length 1 --max-length 1000000000 pairs.tsv "$genome" >zlpcr_all.tsv 2>/dev/null
args=()
if command -v primersearch >/dev/null; then
  timed primersearch primersearch -seqall "$genome" -infile pairs.primersearch -mismatchpercent 10 \
    -outfile primersearch.out >/dev/null
  args+=(--primersearch primersearch.out)
fi
if command -v seqkit >/dev/null; then
  timed seqkit seqkit amplicon -p pairs3.tsv -m 2 --bed -j 1 "$genome" >seqkit.bed 2>/dev/null
  args+=(--seqkit seqkit.bed)
fi
cat times.txt
echo "== zlpcr's own rules (3' end 2, 50 to 2000 bp)"
python3 "$here/compare_products.py" "$length" zlpcr.tsv "${args[@]}"
echo "== zlpcr with the others' rules"
python3 "$here/compare_products.py" "$length" zlpcr_all.tsv "${args[@]}"
echo "files in $work"
