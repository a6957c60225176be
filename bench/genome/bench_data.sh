#!/usr/bin/env bash
# Generates the large inputs of the genome benchmark once and caches them, with bowtie's
# indexes, outside the repository (default ~/.cache/dnasuite-bench; DNASUITE_BENCH_CACHE
# overrides). Everything is deterministic; files already present are kept. bowtie's index of
# the 250 Mb chromosome takes about 9 minutes on 2 cores: it is built niced in the background
# while the rest is generated.
#
# usage: bench/genome/bench_data.sh [--no-chromosome]
#   --no-chromosome  only the E. coli and database inputs, not the 250 Mb chromosome
set -euo pipefail
chromosome=1
[ "${1:-}" = --no-chromosome ] && chromosome=0
here=$(cd "$(dirname "$0")" && pwd)
cache=${DNASUITE_BENCH_CACHE:-$HOME/.cache/dnasuite-bench}
mkdir -p "$cache"
cd "$cache"
seed=20261213
[ -s ecoli.fa ] || zcat /usr/share/doc/bowtie/examples/genomes/NC_008253.fna.gz > ecoli.fa

if [ $chromosome -eq 1 ] && [ ! -s chrom250.fa ]; then
  g++ -O2 -std=c++20 -o make_chromosome "$here/make_chromosome.cpp"
  ./make_chromosome ecoli.fa 250000000 "$seed" chrom250.fa.tmp
  mv chrom250.fa.tmp chrom250.fa
fi
build_pid=
if [ $chromosome -eq 1 ] && [ ! -e chrom250.done ]; then
  ( nice -n 10 bowtie-build -q --threads 1 chrom250.fa chrom250 && touch chrom250.done ) &
  build_pid=$!
fi

# name genome count length maxsubs
for s in "chr_p20 chrom250.fa 1000 20 2" "chr_p20x10k chrom250.fa 10000 20 2" \
         "mixed ecoli.fa 1000 18-30 2"; do
  read -r name genome count len subs <<<"$s"
  [ -s "$genome" ] || continue
  [ -s "$name.txt" ] || python3 "$here/make_probes.py" "$genome" "$count" "$len" "$subs" "$seed" "$name.txt"
done
if [ ! -s db16s/db16s_probes.txt ]; then
  python3 "$here/make_16s.py" 20 1500 20000 0.03 100 20 "$seed" db16s
fi
if [ ! -e db16s.done ]; then
  nice -n 10 bowtie-build -q db16s/db16s.fa db16s/db16s && touch db16s.done
fi
if [ -n "$build_pid" ]; then
  wait "$build_pid"
fi
echo "benchmark data ready in $cache"
