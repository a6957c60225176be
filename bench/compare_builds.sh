#!/usr/bin/env bash
# Two builds of zl5cmdl side by side on the workloads of genome_bench.sh, without the other
# tools: for a change that must not cost speed or memory (a restructuring, a refactor).
#
# usage: bench/compare_builds.sh NEW_ZL5CMDL OLD_ZL5CMDL [--runs N] [--no-large] [--no-db]
#
# Each row runs the two programs in turn through farm-bench (A = NEW, B = OLD) and prints the
# median wall time and peak memory of each and the median of the pair-by-pair ratios NEW/OLD.
# The two results files are compared byte for byte; a difference fails the script. The inputs
# are made once, with the generators of genome/, in the cache genome_bench.sh uses
# (~/.cache/dnasuite-bench or $DNASUITE_BENCH_CACHE); farm-bench comes with the workplace.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
new=$(realpath "$1"); old=$(realpath "$2"); shift 2
runs=5; large=1; db=1
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    --no-large) large=0 ;;
    --no-db) db=0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
for zl in "$new" "$old"; do
  for f in NNdata2.thm InitialVal.thm; do
    [ -e "$(dirname "$zl")/$f" ] || { echo "no $f beside $zl" >&2; exit 2; }
  done
done
bash "$root/scripts/install-deps.sh" bowtie-examples bowtie2-examples python3
gen="$root/bench/genome"
cache=${DNASUITE_BENCH_CACHE:-$HOME/.cache/dnasuite-bench}
seed=20261213
mkdir -p "$cache" && cd "$cache"
[ -s ecoli.fa ] || zcat /usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz > ecoli.fa
[ -s lambda.fa ] || zcat /usr/share/doc/bowtie2/examples/reference/lambda_virus.fa.gz > lambda.fa
for s in "p20 ecoli.fa 1000 20 2 20261212" "p25 ecoli.fa 1000 25 3 20261212" "p20x10k ecoli.fa 10000 20 2 20261212" \
         "p50 ecoli.fa 100 50 5 20261212" "mixed ecoli.fa 1000 18-30 2 $seed"; do
  read -r name genome count len subs s <<<"$s"
  [ -s "$name.txt" ] || python3 "$gen/make_probes.py" "$genome" "$count" "$len" "$subs" "$s" "$name.txt"
done
head -n 10 p20.txt > p20x10.txt
if [ $large -eq 1 ] && [ ! -s chrom250.fa ]; then
  g++ -O2 -std=c++20 -o make_chromosome "$gen/make_chromosome.cpp"
  ./make_chromosome ecoli.fa 250000000 "$seed" chrom250.fa.tmp && mv chrom250.fa.tmp chrom250.fa
fi
if [ $large -eq 1 ]; then
  for s in "chr_p20 chrom250.fa 1000 20 2" "chr_p20x10k chrom250.fa 10000 20 2"; do
    read -r name genome count len subs <<<"$s"
    [ -s "$name.txt" ] || python3 "$gen/make_probes.py" "$genome" "$count" "$len" "$subs" "$seed" "$name.txt"
  done
fi
if [ $db -eq 1 ] && [ ! -s db16s/db16s_probes.txt ]; then
  python3 "$gen/make_16s.py" 20 1500 20000 0.03 100 20 "$seed" db16s
fi
echo "$cache/ecoli.fa" > ecoli.list; echo "$cache/lambda.fa" > lambda.list
echo "$cache/chrom250.fa" > chrom.list; echo "$cache/db16s/db16s.fa" > db16s_one.list

work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
fail=0
printf '%-44s | %-18s | %-18s | %-22s | %-10s | %s\n' workload "new wall / peak" "old wall / peak" "new/old wall (min-max)" "cpu" results
# row LABEL TIMEOUT ARGS...: the zl5cmdl arguments after -OUTFILE.
row() {
  local label=$1 timeout=$2; shift 2
  local report="$work/report.txt"
  farm-bench -n "$runs" --timeout "$timeout" \
    --vs "sh -c 'exec $old -OUTFILE $work/old.txt $* >/dev/null 2>&1'" \
    -- sh -c "exec $new -OUTFILE $work/new.txt $* >/dev/null 2>&1" > "$report" 2>&1 || true
  # farm-bench prints min, median and max of each figure; the row keeps the medians, and the
  # spread of the ratio, which shows how noisy the machine was.
  local verdict=same
  cmp -s "$work/new.txt" "$work/old.txt" || { verdict=DIFFER; fail=1; }
  python3 - "$report" "$label" "$verdict" <<'PY'
import sys
fig = {}
for line in open(sys.argv[1]):
    parts = line.split()
    for key in ("A wall s", "B wall s", "A peak MiB", "B peak MiB", "A/B wall", "A/B cpu"):
        if line.startswith(key + " "):
            fig[key] = parts[len(key.split()):]
def med(key, i=1):
    return fig[key][i] if key in fig and len(fig[key]) > i else "?"
print("%-44s | %7ss %7sMB | %7ss %7sMB | %6s (%s-%s) | cpu %s | %s" % (
    sys.argv[2], med("A wall s"), med("A peak MiB"), med("B wall s"), med("B peak MiB"),
    med("A/B wall"), med("A/B wall", 0), med("A/B wall", 2), med("A/B cpu"), sys.argv[3]))
PY
}
row "E. coli, 1,000 20-mers, m=2" 300 -PROBEFILE p20.txt -TARGETLIST ecoli.list -MISMATCHES 2 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000
row "E. coli, 1,000 25-mers, m=3" 300 -PROBEFILE p25.txt -TARGETLIST ecoli.list -MISMATCHES 3 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000
row "E. coli, 10,000 20-mers, m=2" 300 -PROBEFILE p20x10k.txt -TARGETLIST ecoli.list -MISMATCHES 2 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000
row "E. coli, 100 50-mers, m=5" 300 -PROBEFILE p50.txt -TARGETLIST ecoli.list -MISMATCHES 5 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000
row "E. coli, 1,000 probes of 18-30 b, m=2" 300 -PROBEFILE mixed.txt -TARGETLIST ecoli.list -MISMATCHES 2 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000 -THREADS 1
row "lambda, 1,000 20-mers, m=5 (heavy)" 300 -PROBEFILE p20.txt -TARGETLIST lambda.list -MISMATCHES 5 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000
row "E. coli, 10 20-mers, m=20 -GCUTOFF -15 (heavy)" 300 -PROBEFILE p20x10.txt -TARGETLIST ecoli.list -MISMATCHES 20 -STRAND both -SITESFILTERING atmost -GCUTOFF -15
if [ $large -eq 1 ]; then
  for t in 1 "$(nproc)"; do
    row "250 Mb chromosome, 1,000 20-mers, m=0, -THREADS $t" 900 -PROBEFILE chr_p20.txt -TARGETLIST chrom.list -MISMATCHES 0 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000 -THREADS $t
    row "250 Mb chromosome, 1,000 20-mers, m=2, -THREADS $t" 900 -PROBEFILE chr_p20.txt -TARGETLIST chrom.list -MISMATCHES 2 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000 -THREADS $t
    row "250 Mb chromosome, 10,000 20-mers, m=2, -THREADS $t" 900 -PROBEFILE chr_p20x10k.txt -TARGETLIST chrom.list -MISMATCHES 2 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000 -THREADS $t
  done
fi
if [ $db -eq 1 ]; then
  for t in 1 "$(nproc)"; do
    row "16S-like, one file of 20,000 records, -THREADS $t" 600 -PROBEFILE db16s/db16s_probes.txt -TARGETLIST db16s_one.list -MISMATCHES 2 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000 -THREADS $t
    row "16S-like, 20,000 files, -THREADS $t" 600 -PROBEFILE db16s/db16s_probes.txt -TARGETLIST db16s/db16s_list.txt -MISMATCHES 2 -STRAND both -SITESFILTERING atmost -GCUTOFF 1000 -THREADS $t
  done
fi
exit $fail
