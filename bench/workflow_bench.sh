#!/usr/bin/env bash
# The Snakemake workflow against one zl5cmdl run on the genome benchmark's chromosome.
#
# usage: bench/workflow_bench.sh [--probe-shards P] [--target-shards T] [--cores N] [DATA_DIR]
#   DATA_DIR  where the genome benchmark keeps the 250 Mb synthetic chromosome (chrom250.fa) and
#             its 10,000 20-mers (chr_p20x10k.txt); default ~/.cache/dnasuite-bench
#   P x T     the grid of parts (default 2 x 2); N the cores given to snakemake (default: all)
#
# Builds zl5cmdl and zlmerge in Release mode, runs zl5cmdl once with -THREADS N and the workflow
# with P x T parts on N cores (-MISMATCHES 2 -STRAND both -GCUTOFF 1000, every site kept), checks
# that the merged file is the single run's byte for byte, and prints the wall time and peak memory
# of the single run, the workflow's wall time, and each part's wall time and peak memory.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
probe_shards=2
target_shards=2
cores=$(nproc)
data=$HOME/.cache/dnasuite-bench
while [ $# -gt 0 ]; do
  case "$1" in
    --probe-shards) probe_shards=$2; shift ;;
    --target-shards) target_shards=$2; shift ;;
    --cores) cores=$2; shift ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) data=$1 ;;
  esac
  shift
done
chromosome=$data/chrom250.fa
probes=$data/chr_p20x10k.txt
for file in "$chromosome" "$probes"; do
  [ -s "$file" ] || { echo "$file is missing: bench/genome_bench.sh makes it" >&2; exit 1; }
done

bash "$root/scripts/install-deps.sh" snakemake time
build="$root/build-bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDNASUITE_TESTS=OFF >/dev/null
cmake --build "$build" --target zl5cmdl zlmerge -j "$(nproc)" >/dev/null
zl5cmdl="$build/apps/zl5cmdl/zl5cmdl"
zlmerge="$build/apps/zlmerge/zlmerge"

work="$build/workflow"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
cp "$probes" probes.txt
echo "$chromosome" >targets.txt
args="-MISMATCHES 2 -STRAND both -GCUTOFF 1000"

# Every part's time and peak memory, through GNU time around zl5cmdl.
cat >zl5cmdl-timed <<EOF
#!/bin/sh
part=\$(echo "\$*" | sed -E 's/.*-PROBESHARD ([0-9]+)\/[0-9]+ -TARGETSHARD ([0-9]+)\/[0-9]+.*/p\1-t\2/')
exec /usr/bin/time -a -o "$work/parts.txt" -f "\$part %e s %M KB" "$zl5cmdl" "\$@"
EOF
chmod +x zl5cmdl-timed

/usr/bin/time -o single.txt -f "%e s %M KB" "$zl5cmdl" -PROBEFILE probes.txt -TARGETLIST targets.txt \
  -OUTFILE single.results $args -THREADS "$cores" >single.log
start=$(date +%s.%N)
snakemake --snakefile "$root/workflow/Snakefile" --cores "$cores" --config probes=probes.txt \
  targets=targets.txt outfile=merged.results probe_shards="$probe_shards" target_shards="$target_shards" \
  zl_args="$args" zl5cmdl=./zl5cmdl-timed zlmerge="$zlmerge" >snakemake.log 2>&1
end=$(date +%s.%N)
cmp single.results merged.results || { echo "the merged file differs from the single run's" >&2; exit 1; }

sites=$(grep -o '[0-9][0-9]*[dc]\\' single.results | wc -l)
echo "250 Mb chromosome, 10,000 20-mers, m=2, both strands: $sites sites, merged file identical"
echo "single zl5cmdl run, -THREADS $cores: $(cat single.txt)"
awk -v s="$start" -v e="$end" -v p="$probe_shards" -v t="$target_shards" -v c="$cores" \
  'BEGIN { printf "workflow %sx%s on %s cores: %.1f s wall (snakemake included)\n", p, t, c, e - s }'
sort parts.txt | sed 's/^/  part /'
