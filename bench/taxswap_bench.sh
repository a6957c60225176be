#!/usr/bin/env bash
# Times taxswap end to end on generated trees: a balanced tree of N taxa (t000001, ... with
# branch lengths) renamed by N associations, one per taxon. Prints the median of the runs.
# Usage: bench/taxswap_bench.sh [taxswap program] [taxa counts...]
#   defaults: build/apps/taxswap/taxswap, 10000 100000; RUNS=5 runs per count.
set -euo pipefail
exe=$(realpath "${1:-build/apps/taxswap/taxswap}")
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(10000 100000)
runs=${RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for n in "${counts[@]}"; do
  awk -v n="$n" '
    function tree(a, b,   m) {   # taxa a..b-1
      if (b - a == 1) printf "t%06d", a + 1; else {
        m = int((a + b) / 2); printf "("; tree(a, m); printf ","; tree(m, b); printf ")"
      }
      printf ":%.5f", rand()
    }
    BEGIN { srand(1); tree(0, n); printf ";\n" }' > "$work/tree.dnd"
  awk -v n="$n" 'BEGIN { for (i = 1; i <= n; i++) printf "t%06d;Homo_sapiens_%06d\n", i, i }' > "$work/names.txt"
  times=()
  for ((r = 0; r < runs; r++)); do
    rm -f "$work/out.dnd"
    start=$(date +%s%N)
    printf '%s\n%s\n;\n%s\n' "$work/tree.dnd" "$work/names.txt" "$work/out.dnd" | "$exe" > "$work/console"
    end=$(date +%s%N)
    times+=($(( (end - start) / 1000000 )))
  done
  hits=$(grep -c ' =>1 hits' "$work/console" || true)
  left=$(grep -c 't0' "$work/out.dnd" || true)
  if [ "$hits" -ne "$n" ] || [ "$left" -ne 0 ]; then
    echo "taxswap renamed $hits of $n taxa" >&2
    exit 1
  fi
  median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf '%7d taxa, %7d associations, tree %9d bytes: median %6d ms of %d runs (%s)\n' \
    "$n" "$n" "$(stat -c %s "$work/tree.dnd")" "$median" "$runs" "${times[*]}"
done
