#!/usr/bin/env bash
# Genome-scale benchmark and cross-check of zl5cmdl against established search tools.
#
# usage: bench/genome_bench.sh [--quick] [--runs N]
#   --quick   only 1,000 probes of 20 bases at 0, 1 and 2 mismatches
#   --runs N  runs per measurement, the median is reported (default 3)
#
# Sets everything up on a fresh machine (Debian packages bowtie, bowtie-examples, seqkit,
# time), builds zl5cmdl in Release mode, samples probes from the E. coli genome shipped by
# bowtie-examples with a fixed seed, runs zl5cmdl, bowtie (-v m -a) and seqkit locate (-m m)
# on the same work and prints wall time, CPU time and peak memory with zl5cmdl's ratios.
# The site sets of zl5cmdl and bowtie are compared exactly; any difference fails the script.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1 ;;
    --runs) runs=$2; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

bash "$root/scripts/install-deps.sh" bowtie bowtie-examples seqkit time python3
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDNASUITE_TESTS=OFF >/dev/null
cmake --build "$build" --target zl5cmdl -j "$(nproc)" >/dev/null
zl="$build/apps/zl5cmdl/zl5cmdl"

work="$root/build-bench/genome"
mkdir -p "$work"
cd "$work"
genome_gz=/usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz
[ -s ecoli.fa ] || zcat "$genome_gz" > ecoli.fa
echo "$work/ecoli.fa" > targets.txt
gen="$root/bench/genome/make_probes.py"
canon="$root/bench/genome/canon.py"

# name count length maxsubs
sets=("p20 1000 20 2")
if [ $quick -eq 0 ]; then
  sets+=("p25 1000 25 3" "p20x10k 10000 20 2" "p50 100 50 5")
fi
for s in "${sets[@]}"; do
  read -r name count len subs <<<"$s"
  [ -s "$name.txt" ] || python3 "$gen" ecoli.fa "$count" "$len" "$subs" 20261212 "$name.txt"
  awk '{print ">" NR-1; print}' "$name.txt" > "$name.fa"
done

# measure LABEL CMD...: runs CMD $runs times under GNU time, prints "wall cpu rss_mb" medians.
measure() {
  local label=$1; shift
  local walls=() cpus=() rsss=()
  for _ in $(seq "$runs"); do
    /usr/bin/time -v -o time.txt "$@" >/dev/null 2>&1 || { echo "FAILED: $label: $*" >&2; cat time.txt >&2; exit 1; }
    local wall cpu rss
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,a,":"); s=0; for(i=1;i<=n;i++) s=s*60+a[i]; print s}' time.txt)
    cpu=$(awk -F': ' '/User time/ {u=$2} /System time/ {s=$2} END {print u+s}' time.txt)
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2/1024}' time.txt)
    walls+=("$wall"); cpus+=("$cpu"); rsss+=("$rss")
  done
  median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
  echo "$(median "${walls[@]}") $(median "${cpus[@]}") $(median "${rsss[@]}")"
}

bt_build=$(measure bowtie-build bowtie-build -q ecoli.fa ecoli)
printf 'bowtie-build index: wall %ss, cpu %ss, peak %s MB\n\n' $bt_build

printf '%-10s %2s | %-22s | %-22s %-8s | %-22s %-8s | %s\n' set m "zl5cmdl wall/cpu/MB" "bowtie wall/cpu/MB" ratio "seqkit wall/cpu/MB" ratio "sites"
fail=0
for s in "${sets[@]}"; do
  read -r name count len subs <<<"$s"
  for m in $(seq 0 "$subs"); do
    [ "$name" = p50 ] && [ "$m" -gt 3 ] && continue
    out="zl_${name}_m$m.txt"
    zlr=$(measure zl5cmdl "$zl" -PROBEFILE "$name.txt" -TARGETLIST targets.txt -OUTFILE "$out" \
          -MISMATCHES "$m" -STRAND both -SITESFILTERING atmost -GCUTOFF 1000)
    btr=$(measure bowtie bowtie -v "$m" -a -r ecoli "$name.txt" "bt_${name}_m$m.txt")
    # seqkit's exact mode is its fast path; -m 0 would take its slower mismatch mode.
    skm=""; [ "$m" -gt 0 ] && skm="-m $m"
    skr=$(measure seqkit sh -c "seqkit locate -j 1 $skm -f $name.fa ecoli.fa > sk_${name}_m$m.txt")
    python3 "$canon" zl5cmdl "$out" "$name.txt" > zl.sites
    python3 "$canon" bowtie "bt_${name}_m$m.txt" > bt.sites
    if cmp -s zl.sites bt.sites; then verdict="equal ($(wc -l < zl.sites))"; else
      verdict="DIFFER: zl $(wc -l < zl.sites), bowtie $(wc -l < bt.sites)"; fail=1
      diff zl.sites bt.sites | head -5 >&2; fi
    read -r zw zc zm <<<"$zlr"; read -r bw bc bm <<<"$btr"; read -r sw sc sm <<<"$skr"
    printf '%-10s %2s | %6ss %6ss %6sMB | %6ss %6ss %6sMB %6sx | %6ss %6ss %6sMB %6sx | %s\n' \
      "$name" "$m" "$zw" "$zc" "$zm" "$bw" "$bc" "$bm" "$(awk -v a="$zw" -v b="$bw" 'BEGIN{printf "%.2f", a/b}')" \
      "$sw" "$sc" "$sm" "$(awk -v a="$zw" -v b="$sw" 'BEGIN{printf "%.2f", a/b}')" "$verdict"
  done
done
exit $fail
