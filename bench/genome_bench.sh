#!/usr/bin/env bash
# Genome-scale benchmark and cross-check of zl5cmdl against established search tools.
#
# usage: bench/genome_bench.sh [--quick] [--runs N] [--seqkit-runs N] [--no-large] [--no-heavy] [--no-db]
#                               [--no-screens] [--no-genome] [--only-screens] [--screen-runs N] [--scale S]
#                               [--zl PATH]
#   --quick          only 1,000 probes of 20 bases at 0, 1 and 2 mismatches
#   --runs N         runs per measurement of zl5cmdl and bowtie; the median is reported (default 3)
#   --seqkit-runs N  runs per seqkit measurement (default 1: it takes minutes on 10,000 probes)
#   --no-large       skip the synthetic 250 Mb chromosome
#   --no-heavy       skip the heavy settings (-MISMATCHES 5 and 20)
#   --no-db          skip the database of 20,000 related sequences
#   --no-screens     skip the genome-wide screens (10^5-10^6 probes: an hour and more)
#   --no-genome      skip the screen of the 3.08 Gb genome only
#   --only-screens   only the screens and the summary check
#   --screen-runs N  rounds per screen measurement (default 1)
#   --scale S        the screens' inputs at S times their size (say 0.01 to try the script;
#                    default $DNASUITE_BENCH_SCALE, else 1), cached apart from the full ones
#   --zl PATH        measure this zl5cmdl rather than a Release build of the checkout
#
# The large inputs (a 250 Mb synthetic chromosome with repeat families, its probe sets,
# probes of mixed lengths, a 16S-like database) and bowtie's indexes of them are made once
# by bench/genome/bench_data.sh and cached outside the repository (~/.cache/dnasuite-bench,
# or $DNASUITE_BENCH_CACHE). Those rows run zl5cmdl with -THREADS 1 and with every core, and
# bowtie with -p 1 and -p of every core.
#
# Sets everything up on a fresh machine (Debian packages bowtie, bowtie-examples,
# bowtie2-examples, seqkit, time), builds zl5cmdl in Release mode, samples probes from the
# E. coli genome shipped by bowtie-examples with a fixed seed, runs zl5cmdl, bowtie (-v m -a)
# and seqkit locate (-m m) on the same work and prints wall time, CPU time and peak memory
# with zl5cmdl's ratios. The site sets of zl5cmdl and bowtie are compared exactly (beyond
# bowtie's 3 mismatches, those of zl5cmdl and seqkit); any difference fails the script, and
# so does a peak memory above 8 bytes per target base plus 32 MB.
#
# The genome-wide screens (inputs made by bench/genome/screen_data.sh): 100,000 20-mers at
# m=2 and 100,000 40-mers at m=3 on the 250 Mb chromosome, with 10,000 of each for the check
# that the CPU time grows at most linearly with the probe count; a database of 500,000
# 16S-like sequences with 1,000 and 10,000 20-mers at m=2 (zl5cmdl at 1 and 2 threads); a
# 3.08 Gb genome with 1,000,000 40-mers at m=3 in the summary format, 2 threads (goal: 3
# minutes, 8 GB). bowtie runs at one thread beside each, except on the 3.08 Gb genome. Last,
# the summary format is checked against the table format of the same run on E. coli.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
quick=0
runs=3
skruns=1
large=1
heavy=1
db=1
screens=1
genome=1
classic=1
screen_runs=1
scale=${DNASUITE_BENCH_SCALE:-1}
zl=
while [ $# -gt 0 ]; do
  case "$1" in
    --quick) quick=1; large=0; heavy=0; db=0; screens=0 ;;
    --runs) runs=$2; shift ;;
    --seqkit-runs) skruns=$2; shift ;;
    --no-large) large=0 ;;
    --no-heavy) heavy=0 ;;
    --no-db) db=0 ;;
    --no-screens) screens=0 ;;
    --no-genome) genome=0 ;;
    --only-screens) classic=0; heavy=0; large=0; db=0 ;;
    --screen-runs) screen_runs=$2; shift ;;
    --scale) scale=$2; shift ;;
    --zl) zl=$(realpath "$2"); shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

bash "$root/scripts/install-deps.sh" bowtie bowtie-examples bowtie2-examples seqkit time python3
build="$root/build-bench"
if [ -z "$zl" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDNASUITE_TESTS=OFF >/dev/null
  cmake --build "$build" --target zl5cmdl -j "$(nproc)" >/dev/null
  zl="$build/apps/zl5cmdl/zl5cmdl"
fi

work="$root/build-bench/genome"
mkdir -p "$work"
cd "$work"
[ -s ecoli.fa ] || zcat /usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz > ecoli.fa
[ -s lambda.fa ] || zcat /usr/share/doc/bowtie2/examples/reference/lambda_virus.fa.gz > lambda.fa
echo "$work/ecoli.fa" > targets.txt
echo "$work/lambda.fa" > lambda.txt
gen="$root/bench/genome/make_probes.py"
canon="$root/bench/genome/canon.py"
ecoli_bases=$(grep -v '^>' ecoli.fa | tr -d '\n' | wc -c)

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

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# measure N CMD...: runs CMD N times under GNU time, prints "wall cpu peak_mb" medians.
measure() {
  local n=$1; shift
  local walls=() cpus=() rsss=()
  for _ in $(seq "$n"); do
    /usr/bin/time -v -o time.txt "$@" >/dev/null 2>&1 || { echo "FAILED: $*" >&2; cat time.txt >&2; exit 1; }
    walls+=("$(awk -F': ' '/Elapsed \(wall clock\)/ {n=split($2,a,":"); s=0; for(i=1;i<=n;i++) s=s*60+a[i]; print s}' time.txt)")
    cpus+=("$(awk -F': ' '/User time/ {u=$2} /System time/ {s=$2} END {print u+s}' time.txt)")
    rsss+=("$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2/1024}' time.txt)")
  done
  echo "$(median "${walls[@]}") $(median "${cpus[@]}") $(median "${rsss[@]}")"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b > 0) printf "%.2f", a/b; else print "-" }'; }
fail=0
# check_memory LABEL PEAK_MB BASES: the budget is 8 bytes per target base plus 32 MB.
# check_memory LABEL PEAK_MB BASES [BYTES_PER_BASE FIXED_MB]: the budget is 8 bytes a base +
# 32 MB unless given.
check_memory() {
  local budget
  budget=$(awk -v b="$3" -v per="${4:-8}" -v fixed="${5:-32}" 'BEGIN{printf "%.1f", b*per/1048576 + fixed}')
  if awk -v p="$2" -v b="$budget" 'BEGIN{exit !(p > b)}'; then
    echo "MEMORY: $1 peaked at $2 MB, above its budget of $budget MB" >&2; fail=1
  fi
}

if [ $classic -eq 1 ]; then
bt_build=$(measure "$runs" bowtie-build -q ecoli.fa ecoli)
printf 'E. coli %s bases; bowtie-build index: wall %ss, cpu %ss, peak %s MB\n\n' "$ecoli_bases" $bt_build

printf '%-8s %2s | %-26s | %-26s %-6s | %-26s %-6s | %s\n' set m "zl5cmdl wall/cpu/peak" \
  "bowtie wall/cpu/peak" ratio "seqkit wall/cpu/peak" ratio "sites"
declare -A zl_wall
for s in "${sets[@]}"; do
  read -r name count len subs <<<"$s"
  for m in $(seq 0 "$subs"); do
    out="zl_${name}_m$m.txt"
    zlr=$(measure "$runs" "$zl" -PROBEFILE "$name.txt" -TARGETLIST targets.txt -OUTFILE "$out" \
          -MISMATCHES "$m" -STRAND both -SITESFILTERING atmost -GCUTOFF 1000)
    read -r zw zc zm <<<"$zlr"
    zl_wall[$name/$m]=$zw
    check_memory "zl5cmdl $name m=$m" "$zm" "$ecoli_bases"
    python3 "$canon" zl5cmdl "$out" "$name.txt" > zl.sites
    # seqkit's -m 0 takes the same time as its exact mode.
    skr=$(measure "$skruns" sh -c "seqkit locate -j 1 -m $m -f $name.fa ecoli.fa > sk_${name}_m$m.txt")
    read -r sw sc sm <<<"$skr"
    if [ "$m" -le 3 ]; then
      btr=$(measure "$runs" bowtie -v "$m" -a -r ecoli "$name.txt" "bt_${name}_m$m.txt")
      read -r bw bc bm <<<"$btr"
      python3 "$canon" bowtie "bt_${name}_m$m.txt" > peer.sites
      peer=bowtie
    else
      # bowtie allows at most 3 mismatches: the sets are checked against seqkit's.
      bw=-; bc=-; bm=-
      python3 "$canon" seqkit "sk_${name}_m$m.txt" "$name.txt" > peer.sites
      peer=seqkit
    fi
    if cmp -s zl.sites peer.sites; then verdict="equal to $peer ($(wc -l < zl.sites))"; else
      verdict="DIFFER from $peer: zl $(wc -l < zl.sites), $peer $(wc -l < peer.sites)"; fail=1
      diff zl.sites peer.sites | head -5 >&2; fi
    printf '%-8s %2s | %7ss %7ss %7sMB | %7ss %7ss %7sMB %5sx | %7ss %7ss %7sMB %5sx | %s\n' \
      "$name" "$m" "$zw" "$zc" "$zm" "$bw" "$bc" "$bm" "$(ratio "$zw" "$bw")" \
      "$sw" "$sc" "$sm" "$(ratio "$zw" "$sw")" "$verdict"
  done
done

if [ $quick -eq 0 ]; then
  echo
  for m in 0 1 2; do
    printf '10,000 vs 1,000 probes of 20 bases, m=%s: %sx the wall time\n' "$m" \
      "$(ratio "${zl_wall[p20x10k/$m]}" "${zl_wall[p20/$m]}")"
  done
fi
fi

if [ $heavy -eq 1 ]; then
  echo
  echo "Heavy settings, probes of 20 bases on both strands (word size 3 at m=5, 0 at m=20):"
  lambda_bases=$(grep -v '^>' lambda.fa | tr -d '\n' | wc -c)
  head -n 10 p20.txt > p20x10.txt
  # genome list probes m cutoff
  for h in "lambda lambda.txt p20 5 1000" "lambda lambda.txt p20 20 -15" \
           "ecoli targets.txt p20 5 1000" "ecoli targets.txt p20x10 20 -15"; do
    read -r genome list probes m cutoff <<<"$h"
    bases=$ecoli_bases; [ "$genome" = lambda ] && bases=$lambda_bases
    r=$(measure 1 "$zl" -PROBEFILE "$probes.txt" -TARGETLIST "$list" -OUTFILE "heavy.txt" \
        -MISMATCHES "$m" -STRAND both -SITESFILTERING atmost -GCUTOFF "$cutoff")
    read -r hw hc hm <<<"$r"
    check_memory "zl5cmdl heavy $genome m=$m" "$hm" "$bases"
    printf '  %-7s %6s probes m=%-2s -GCUTOFF %-5s | %8ss %8ss %7sMB | %s result lines\n' "$genome" \
      "$(wc -l < "$probes.txt")" "$m" "$cutoff" "$hw" "$hc" "$hm" "$(wc -l < heavy.txt)"
  done
fi

# The summary format (one row per probe) against the table format of the same run, when this
# build has it.
echo
help=$("$zl" -h 2>&1 || true)
if grep -Eq '^[[:space:]]+summary[[:space:]]*:' <<<"$help"; then
  check_run=(-PROBEFILE p20.txt -TARGETLIST targets.txt -MISMATCHES 2 -STRAND both -SITESFILTERING atmost
             -GCUTOFF 1000)
  if "$zl" "${check_run[@]}" -OUTFILE check_table.txt -RESULTSFORMAT table >/dev/null 2>&1 &&
     "$zl" "${check_run[@]}" -OUTFILE check_summary.txt -RESULTSFORMAT summary >/dev/null 2>&1; then
    verdict=$(python3 "$root/bench/genome/summary_check.py" check_table.txt check_summary.txt p20.txt) || fail=1
  else
    verdict="FAILED: zl5cmdl did not complete"; fail=1
  fi
else
  verdict="skipped: no summary format"
fi
echo "Summary format against the table format, E. coli, 1,000 20-mers, m=2: $verdict"

if [ $quick -eq 0 ] && [ $classic -eq 1 ]; then
# The cached inputs: probes of mixed lengths, the database and (unless --no-large) the
# chromosome with bowtie's index of it.
cache=${DNASUITE_BENCH_CACHE:-$HOME/.cache/dnasuite-bench}
if [ $large -eq 1 ]; then bash "$root/bench/genome/bench_data.sh"; else bash "$root/bench/genome/bench_data.sh" --no-chromosome; fi
cores=$(nproc)
# side_by_side LABEL LIST PROBES M INDEX BASES RUNS [BYTES_PER_BASE FIXED_MB]: zl5cmdl at 1
# thread and at every core, bowtie -p 1 and -p every core, site sets compared; memory checked
# at one thread (against the budget given, else 8 bytes a base + 32 MB); the last column is
# zl5cmdl's gain from every core.
side_by_side() {
  local label=$1 list=$2 probes=$3 m=$4 index=$5 bases=$6 n=$7 per=${8:-8} fixed=${9:-32}
  local z1 za b1 ba w c p
  # Round by round, the four runs one after another: this machine's speed drifts by a third
  # from minute to minute, so times taken in blocks of one program each compare moments, not
  # programs. The ratios are the medians of each round's own.
  local all_z1w=() all_z1c=() all_z1m=() all_zaw=() all_zam=() all_b1w=() all_b1c=() all_b1m=() all_baw=() r1=() ra=() gains=()
  for _ in $(seq "$n"); do
    read -r w c p <<<"$(measure 1 "$zl" -PROBEFILE "$probes" -TARGETLIST "$list" -OUTFILE side_zl.txt \
      -MISMATCHES "$m" -STRAND both -SITESFILTERING atmost -GCUTOFF 1000 -THREADS 1)"
    all_z1w+=("$w"); all_z1c+=("$c"); all_z1m+=("$p")
    read -r w c p <<<"$(measure 1 "$zl" -PROBEFILE "$probes" -TARGETLIST "$list" -OUTFILE side_zl_all.txt \
      -MISMATCHES "$m" -STRAND both -SITESFILTERING atmost -GCUTOFF 1000 -THREADS "$cores")"
    all_zaw+=("$w"); all_zam+=("$p")
    read -r w c p <<<"$(measure 1 bowtie -v "$m" -a -p 1 -r "$index" "$probes" side_bt.txt)"
    all_b1w+=("$w"); all_b1c+=("$c"); all_b1m+=("$p")
    read -r w c p <<<"$(measure 1 bowtie -v "$m" -a -p "$cores" -r "$index" "$probes" side_bt.txt)"
    all_baw+=("$w")
    r1+=("$(ratio "${all_z1w[-1]}" "${all_b1w[-1]}")"); ra+=("$(ratio "${all_zaw[-1]}" "${all_baw[-1]}")")
    gains+=("$(ratio "${all_z1w[-1]}" "${all_zaw[-1]}")")
  done
  z1="$(median "${all_z1w[@]}") $(median "${all_z1c[@]}") $(median "${all_z1m[@]}")"
  za="$(median "${all_zaw[@]}") - $(median "${all_zam[@]}")"
  b1="$(median "${all_b1w[@]}") $(median "${all_b1c[@]}") $(median "${all_b1m[@]}")"
  ba="$(median "${all_baw[@]}") - -"
  python3 "$canon" zl5cmdl side_zl.txt "$probes" > zl.sites
  cmp -s side_zl.txt side_zl_all.txt || { echo "DIFFER: zl5cmdl results at 1 and $cores threads ($label)" >&2; fail=1; }
  python3 "$canon" bowtie side_bt.txt > peer.sites
  local verdict
  if cmp -s zl.sites peer.sites; then verdict="equal to bowtie ($(wc -l < zl.sites))"; else
    verdict="DIFFER from bowtie: zl $(wc -l < zl.sites), bowtie $(wc -l < peer.sites)"; fail=1
    diff zl.sites peer.sites | head -5 >&2; fi
  read -r z1w z1c z1m <<<"$z1"; read -r zaw _ zam <<<"$za"
  read -r b1w b1c b1m <<<"$b1"; read -r baw _ _ <<<"$ba"
  check_memory "zl5cmdl $label" "$z1m" "$bases" "$per" "$fixed"
  printf '%-34s %s | %7ss %7ss %7sMB | %7ss %7sMB | %7ss %7ss %7sMB | %7ss | %5sx %5sx | %5sx | %s\n' \
    "$label" "$m" "$z1w" "$z1c" "$z1m" "$zaw" "$zam" "$b1w" "$b1c" "$b1m" "$baw" \
    "$(median "${r1[@]}")" "$(median "${ra[@]}")" "$(median "${gains[@]}")" "$verdict"
}
echo
printf '%-34s %s | %-28s | %-17s | %-28s | %-8s | %-13s | %-6s | %s\n' workload m "zl5cmdl -THREADS 1 wall/cpu/peak" \
  "-THREADS $cores wall/peak" "bowtie -p 1 wall/cpu/peak" "-p $cores" "ratio 1, all" "gain" sites
side_by_side "E. coli, 1,000 probes of 18-30 b" targets.txt "$cache/mixed.txt" 2 ecoli "$ecoli_bases" "$runs"
if [ $large -eq 1 ]; then
  echo "$cache/chrom250.fa" > chrom.txt
  chrom_bases=$(grep -v '^>' "$cache/chrom250.fa" | tr -d '\n' | wc -c)
  # Memory on the chromosome: at most 1.5 bytes a base + 64 MB.
  side_by_side "250 Mb chromosome, 1,000 20-mers" chrom.txt "$cache/chr_p20.txt" 0 "$cache/chrom250" "$chrom_bases" "$runs" 1.5 64
  side_by_side "250 Mb chromosome, 1,000 20-mers" chrom.txt "$cache/chr_p20.txt" 2 "$cache/chrom250" "$chrom_bases" "$runs" 1.5 64
  side_by_side "250 Mb chromosome, 10,000 20-mers" chrom.txt "$cache/chr_p20x10k.txt" 2 "$cache/chrom250" "$chrom_bases" "$runs" 1.5 64
fi
if [ $db -eq 1 ]; then
  # The database as one multi-record file, then as one file per sequence: 20,000 targets of 1.5 kb.
  echo "$cache/db16s/db16s.fa" > db16s_one.txt
  side_by_side "16S-like, one file of 20,000 records" db16s_one.txt "$cache/db16s/db16s_probes.txt" \
    2 "$cache/db16s/db16s" 1500 "$runs"
  side_by_side "16S-like, 20,000 x 1.5 kb, 100 20-mers" "$cache/db16s/db16s_list.txt" "$cache/db16s/db16s_probes.txt" \
    2 "$cache/db16s/db16s" 1500 "$runs"
fi
fi

if [ $screens -eq 1 ]; then
# The genome-wide screens, on inputs made by bench/genome/screen_data.sh (at --scale S, from
# its own folder of the cache).
screen_args=(--scale "$scale")
[ $genome -eq 1 ] || screen_args+=(--no-genome)
data=$(bash "$root/bench/genome/screen_data.sh" "${screen_args[@]}" | tail -n 1)
# grouped N: N with thousands separated by commas.
grouped() { awk -v n="$1" 'BEGIN { s = sprintf("%d", n); r = ""
  while (length(s) > 3) { r = "," substr(s, length(s) - 2) r; s = substr(s, 1, length(s) - 3) }
  print s r }'; }
# site_list KIND FILE [PROBES]: the canonical sites, sorted as text on disk, as a screen finds
# tens of millions.
site_list() { python3 "$canon" --unsorted "$@" | LC_ALL=C sort -u -S 1G -T .; }
# at_most A B: "holds" when A <= B, else "does not hold".
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a != "-" && a <= b ? "holds" : "does not hold") }'; }
# screen_row LABEL LIST PROBES M INDEX TWO: zl5cmdl at one thread (and at two when TWO is 1)
# beside bowtie at one thread, round by round as side_by_side runs them, $screen_runs rounds;
# the sites compared. Sets screen_cpu (zl5cmdl's CPU time at one thread), screen_ratio (its
# wall time over bowtie's) and screen_gain (one thread's wall time over two's).
screen_row() {
  local label=$1 list=$2 probes=$3 m=$4 index=$5 two=$6 w c p verdict
  local z1w=() z1c=() z1m=() z2w=() z2m=() bw=() bc=() bm=() rw=() rc=() gains=()
  local run=(-PROBEFILE "$probes" -TARGETLIST "$list" -MISMATCHES "$m" -STRAND both -SITESFILTERING atmost
             -GCUTOFF 1000)
  for _ in $(seq "$screen_runs"); do
    read -r w c p <<<"$(measure 1 "$zl" "${run[@]}" -OUTFILE screen_zl.txt -THREADS 1)"
    z1w+=("$w"); z1c+=("$c"); z1m+=("$p")
    if [ "$two" -eq 1 ]; then
      read -r w c p <<<"$(measure 1 "$zl" "${run[@]}" -OUTFILE screen_zl2.txt -THREADS 2)"
      z2w+=("$w"); z2m+=("$p"); gains+=("$(ratio "${z1w[-1]}" "$w")")
    fi
    read -r w c p <<<"$(measure 1 bowtie -v "$m" -a -p 1 -r "$index" "$probes" screen_bt.txt)"
    bw+=("$w"); bc+=("$c"); bm+=("$p")
    rw+=("$(ratio "${z1w[-1]}" "$w")"); rc+=("$(ratio "${z1c[-1]}" "$c")")
  done
  if [ "$two" -eq 1 ] && ! cmp -s screen_zl.txt screen_zl2.txt; then
    echo "DIFFER: zl5cmdl results at 1 and 2 threads ($label)" >&2; fail=1
  fi
  site_list zl5cmdl screen_zl.txt "$probes" > zl.sites
  site_list bowtie screen_bt.txt > peer.sites
  if cmp -s zl.sites peer.sites; then verdict="equal to bowtie ($(wc -l < zl.sites))"; else
    verdict="DIFFER from bowtie: zl $(wc -l < zl.sites), bowtie $(wc -l < peer.sites)"; fail=1
    diff zl.sites peer.sites | head -5 >&2; fi
  rm -f screen_bt.txt peer.sites
  screen_cpu=$(median "${z1c[@]}"); screen_ratio=$(median "${rw[@]}"); screen_gain=-
  local two_cols="      -        -"
  if [ "$two" -eq 1 ]; then
    screen_gain=$(median "${gains[@]}")
    two_cols=$(printf '%7ss %7sMB' "$(median "${z2w[@]}")" "$(median "${z2m[@]}")")
  fi
  printf '%-44s %s | %7ss %7ss %7sMB | %s | %7ss %7ss %7sMB | %5sx %5sx | %5sx | %s\n' \
    "$label" "$m" "$(median "${z1w[@]}")" "$screen_cpu" "$(median "${z1m[@]}")" "$two_cols" \
    "$(median "${bw[@]}")" "$(median "${bc[@]}")" "$(median "${bm[@]}")" "$screen_ratio" \
    "$(median "${rc[@]}")" "$screen_gain" "$verdict"
}

echo
printf 'Genome-wide screens (inputs at scale %s: %s)\n' "$scale" "$data"
printf '%-44s %s | %-28s | %-17s | %-28s | %-13s | %-6s | %s\n' workload m "zl5cmdl -THREADS 1 wall/cpu/peak" \
  "-THREADS 2 wall/peak" "bowtie -p 1 wall/cpu/peak" "ratio wall,cpu" "gain" sites
echo "$data/chrom250.fa" > screen_chrom.txt
chrom_mb=$(awk -v n="$(grep -v '^>' "$data/chrom250.fa" | tr -d '\n' | wc -c)" 'BEGIN { printf "%.3g", n / 1e6 }')
# The smaller 20-mer set is the first tenth of the larger one, as the 40-mer sets are.
head -n "$(( $(wc -l < "$data/chr_p20x100k.txt") / 10 ))" "$data/chr_p20x100k.txt" > screen_p20x10k.txt
declare -A screen_cpus
# name probes m
for s in "20 screen_p20x10k.txt 2" "20 $data/chr_p20x100k.txt 2" "40 $data/chr_p40x10k.txt 3" \
         "40 $data/chr_p40x100k.txt 3"; do
  read -r len probes m <<<"$s"
  n=$(wc -l < "$probes")
  screen_row "$chrom_mb Mb chromosome, $(grouped "$n") $len-mers" screen_chrom.txt "$probes" "$m" \
    "$data/chrom250" 0
  screen_cpus[$len/$n]=$screen_cpu
done
for len in 20 40; do
  set -- $(printf '%s\n' "${!screen_cpus[@]}" | awk -F/ -v l="$len" '$1 == l { print $2 }' | sort -n)
  times=$(ratio "${screen_cpus[$len/$2]}" "${screen_cpus[$len/$1]}")
  printf 'check: CPU for %s %s-mers <= 10x that for %s: %sx, %s\n' "$(grouped "$2")" "$len" \
    "$(grouped "$1")" "$times" "$(at_most "$times" 10)"
done

echo "$data/db16s500k/db16s500k.fa.gz" > screen_db.txt
db_records=$(zcat "$data/db16s500k/db16s500k.fa.gz" | grep -c '^>')
for probes in $(ls -Sr "$data"/db16s500k/db16s500k_probes_*.txt); do
  n=$(wc -l < "$probes")
  screen_row "16S-like, $(grouped "$db_records") x 1.5 kb, $(grouped "$n") 20-mers" screen_db.txt "$probes" 2 \
    "$data/db16s500k/db16s500k" 1
  printf '  %s probes: 2 vs 1 threads %sx (goal >= 1.7x: %s); vs bowtie at 1 thread %sx (goal <= 0.5x: %s)\n' \
    "$(grouped "$n")" "$screen_gain" "$(at_most 1.7 "$screen_gain")" "$screen_ratio" "$(at_most "$screen_ratio" 0.5)"
done

if [ $genome -eq 1 ]; then
  echo "$data/genome3g.fa" > screen_genome.txt
  g_records=$(grep -c '^>' "$data/genome3g.fa")
  g_gb=$(awk -v n="$(grep -v '^>' "$data/genome3g.fa" | tr -d '\n' | wc -c)" 'BEGIN { printf "%.3g", n / 1e9 }')
  g_probes=$(wc -l < "$data/genome3g_p40x1m.txt")
  label="$g_gb Gb genome, $(grouped "$g_records") records, $(grouped "$g_probes") 40-mers, summary, -THREADS 2"
  if grep -Eq '^[[:space:]]+summary[[:space:]]*:' <<<"$help"; then
    read -r w c p <<<"$(measure "$screen_runs" "$zl" -PROBEFILE "$data/genome3g_p40x1m.txt" \
      -TARGETLIST screen_genome.txt -OUTFILE screen_summary.txt -MISMATCHES 3 -STRAND both \
      -SITESFILTERING atmost -GCUTOFF 1000 -THREADS 2 -RESULTSFORMAT summary)"
    # The goal of 8 GB is a budget: a run above it fails the script.
    check_memory "zl5cmdl $label" "$p" 0 0 8192
    sites=$(awk -F'\t' 'col { n += $col } !col { for (i = 1; i <= NF; i++) if ($i == "sites") col = i }
                        END { print n + 0 }' screen_summary.txt)
    printf '%s m=3 | %7ss %7ss %7sMB | %s sites | goal 180 s: %s, 8 GB: %s\n' "$label" "$w" "$c" "$p" \
      "$(grouped "$sites")" "$(at_most "$w" 180)" "$(at_most "$p" 8192)"
  else
    printf '%s m=3 | skipped: no summary format\n' "$label"
  fi
  echo "  bowtie is left out of this row: its index of a genome of 3 Gb takes hours on this machine."
fi
fi
exit $fail
