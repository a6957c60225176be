#!/usr/bin/env bash
# zlpcr beside zl5cmdl on one target file, at one thread and at two: the same sampled pairs
# for zlpcr (--mismatches 2 --end3 2) and their primers as zl5cmdl's probes (-MISMATCHES 2,
# both strands, a free-energy cutoff that keeps every site, the reduced format). Prints each
# program's median wall time over RUNS alternating runs, the ratios, zlpcr's gain from the
# second thread and each one's peak memory; checks that zlpcr writes the same bytes at both
# thread counts. Run it under nice on a quiet machine: the ratios mean little under load.
#   usage: pcr_scale.sh ZLPCR ZL5CMDL TARGET.fa PAIRS [WORKDIR]   (PAIRS: how many to sample)
#   RUNS=3 (runs of each), PROBES=1 (the pairs get a probe too, which only zlpcr searches)
set -euo pipefail
zlpcr=$1
zl5cmdl=$2
target=$(realpath "$3")
count=$4
work=${5:-$(mktemp -d)}
here=$(cd "$(dirname "$0")" && pwd)
runs=${RUNS:-3}
mkdir -p "$work"
cd "$work"
probe=(--no-probe)
[[ ${PROBES:-0} == 1 ]] && probe=()
python3 "$here/make_pairs.py" "$target" "$count" "${probe[@]}" >pairs.tsv
{ cut -f2 pairs.tsv; cut -f3 pairs.tsv; } >primers.txt
echo "$target" >targets.list
: >times.txt
timed() {
  /usr/bin/time -a -o times.txt -f "$1 %e %M" "${@:2}" >/dev/null 2>>stderr.txt
}
for ((run = 1; run <= runs; ++run)); do
  for threads in 1 2; do
    timed "zlpcr$threads" "$zlpcr" --threads "$threads" --mismatches 2 --end3 2 --output "zlpcr$threads.tsv" \
      pairs.tsv "$target"
    timed "zl5cmdl$threads" "$zl5cmdl" -PROBEFILE primers.txt -TARGETLIST targets.list -OUTFILE "zl5cmdl$threads.txt" \
      -MISMATCHES 2 -STRAND both -GCUTOFF 1000 -THREADS "$threads"
  done
done
cmp -s zlpcr1.tsv zlpcr2.tsv || echo "zlpcr writes other bytes at 2 threads than at 1" >&2
python3 - "$(basename "$target")" "$count" <<'PY'
import statistics, sys
times, peaks = {}, {}
for line in open("times.txt"):
    parts = line.split()
    if len(parts) != 3 or parts[0][:5] not in ("zlpcr", "zl5cm"):
        continue
    times.setdefault(parts[0], []).append(float(parts[1]))
    peaks[parts[0]] = max(peaks.get(parts[0], 0), int(parts[2]) / 1024)
m = {name: statistics.median(values) for name, values in times.items()}
print("workload\tzlpcr_1t\tzlpcr_2t\tzl5cmdl_1t\tzl5cmdl_2t\tratio_1t\tratio_2t\tgain_2t\tpeak_MB_zlpcr\tpeak_MB_zl5cmdl")
print("%s %s pairs\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%.0f/%.0f\t%.0f/%.0f" % (
    sys.argv[1], sys.argv[2], m["zlpcr1"], m["zlpcr2"], m["zl5cmdl1"], m["zl5cmdl2"],
    m["zlpcr1"] / m["zl5cmdl1"], m["zlpcr2"] / m["zl5cmdl2"], m["zlpcr1"] / m["zlpcr2"],
    peaks["zlpcr1"], peaks["zlpcr2"], peaks["zl5cmdl1"], peaks["zl5cmdl2"]))
PY
echo "files in $work"
