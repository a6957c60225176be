#!/usr/bin/env bash
# Generates the inputs of the genome-wide screen rows of bench/genome_bench.sh once and caches
# them outside the repository (default ~/.cache/dnasuite-bench; DNASUITE_BENCH_CACHE
# overrides), deterministically from the seed 20261213; files already present are kept:
#   chrom250.fa            the 250 Mb synthetic chromosome (as bench_data.sh makes it)
#   chr_p20x100k.txt       100,000 20-mers sampled from it, 0-1 substitutions
#   chr_p40x10k.txt        10,000 40-mers, 0-2 substitutions (the first 10,000 of the next)
#   chr_p40x100k.txt       100,000 40-mers, 0-2 substitutions
#   db16s500k/             a 16S-like database: 500,000 sequences of 1.5 kb from 200 ancestors,
#                          3 % divergence, one gzip file, with 1,000 and 10,000 20-mers
#   genome3g.fa            a 3.08 Gb genome: 24 chromosomes of human sizes sharing repeat
#                          families, plus 1,000 contigs of 10-200 kb, one plain FASTA file
#                          (written a record at a time: its generation stays under 1 GB)
#   genome3g_p40x1m.txt    1,000,000 40-mers sampled from it, 0-2 substitutions
# and, unless --no-bowtie, bowtie's indexes of the chromosome and the database, each built
# niced in the background while the rest is generated (the database holds three times the
# chromosome's bases: expect its index to take longer than the chromosome's 9 minutes).
#
# usage: bench/genome/screen_data.sh [--scale S] [--no-genome] [--no-bowtie]
#   --scale S    every size multiplied by S (sequence lengths, record and probe counts; a
#                contig keeps its 10-200 kb), into the cache's folder scale-S; default
#                $DNASUITE_BENCH_SCALE, else 1 (the full size, in the cache itself)
#   --no-genome  not the 3.08 Gb genome and its probes
#   --no-bowtie  no bowtie index
# Prints the folder holding the inputs as its last line.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scale=${DNASUITE_BENCH_SCALE:-1}
genome=1
bowtie=1
while [ $# -gt 0 ]; do
  case "$1" in
    --scale) scale=$2; shift ;;
    --no-genome) genome=0 ;;
    --no-bowtie) bowtie=0 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
awk -v s="$scale" 'BEGIN { exit !(s + 0 > 0 && s ~ /^[0-9.]+$/) }' ||
  { echo "--scale: not a positive number: $scale" >&2; exit 2; }
cache=${DNASUITE_BENCH_CACHE:-$HOME/.cache/dnasuite-bench}
dir=$cache
awk -v s="$scale" 'BEGIN { exit !(s + 0 == 1) }' || dir="$cache/scale-$scale"
mkdir -p "$dir"
cd "$dir"
seed=20261213
# scaled N: N times the scale, rounded, at least 1.
scaled() { awk -v n="$1" -v s="$scale" 'BEGIN { v = int(n * s + 0.5); print (v < 1 ? 1 : v) }'; }

[ -s ecoli.fa ] || zcat /usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz > ecoli.fa
if [ ! -x make_chromosome ] || [ "$here/make_chromosome.cpp" -nt make_chromosome ]; then
  g++ -O2 -std=c++20 -o make_chromosome "$here/make_chromosome.cpp"
fi

pids=()
if [ ! -s chrom250.fa ]; then
  nice -n 19 ./make_chromosome ecoli.fa "$(scaled 250000000)" "$seed" chrom250.fa.tmp
  mv chrom250.fa.tmp chrom250.fa
fi
if [ $bowtie -eq 1 ] && [ ! -e chrom250.done ]; then
  ( nice -n 19 bowtie-build -q --threads 1 chrom250.fa chrom250 && touch chrom250.done ) &
  pids+=($!)
fi
# name count length maxsubs
for s in "chr_p20x100k 100000 20 1" "chr_p40x10k 10000 40 2" "chr_p40x100k 100000 40 2"; do
  read -r name count len subs <<<"$s"
  [ -s "$name.txt" ] || nice -n 19 python3 "$here/make_probes.py" chrom250.fa "$(scaled "$count")" "$len" "$subs" "$seed" "$name.txt"
done

db_probes="$(scaled 1000),$(scaled 10000)"
if [ ! -s "db16s500k/db16s500k_probes_$(scaled 10000).txt" ]; then
  nice -n 19 python3 "$here/make_16s.py" 200 1500 "$(scaled 500000)" 0.03 "$db_probes" 20 "$seed" db16s500k \
    --name db16s500k --gzip --one-file
fi
if [ $bowtie -eq 1 ] && [ ! -e db16s500k.done ]; then
  ( nice -n 19 bowtie-build -q --threads 1 db16s500k/db16s500k.fa.gz db16s500k/db16s500k && touch db16s500k.done ) &
  pids+=($!)
fi

if [ $genome -eq 1 ]; then
  if [ ! -s genome3g.fa ]; then
    python3 "$here/genome_records.py" "$scale" "$seed" genome3g.records
    nice -n 19 ./make_chromosome ecoli.fa --records genome3g.records "$seed" genome3g.fa.tmp
    mv genome3g.fa.tmp genome3g.fa
  fi
  [ -s genome3g_p40x1m.txt ] ||
    nice -n 19 python3 "$here/make_probes.py" genome3g.fa "$(scaled 1000000)" 40 2 "$seed" genome3g_p40x1m.txt
fi

for pid in "${pids[@]}"; do
  wait "$pid"
done
echo "$dir"
