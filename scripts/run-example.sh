#!/usr/bin/env bash
# Builds zl5cmdl and runs it on the bundled example in examples/, then shows the results file.
# Usage: scripts/run-example.sh [build-dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/install-deps.sh
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target zl5cmdl -j "$(nproc)"

results="$build/example-results.txt"
rm -f "$results"
# The target list names its files relative to examples/, so the program runs from there.
# Parameter values cannot hold blanks: name the results file relative to examples/.
cd "$root/examples"
status=0
"$build/apps/zl5cmdl/zl5cmdl" -PROBEFILE probes.txt -TARGETLIST targets.txt \
  -OUTFILE "$(realpath --relative-to=. "$results")" \
  -MISMATCHES 1 -GCUTOFF -8 -STRAND both || status=$?
echo
if [ -f "$results" ]; then
  echo "== $results =="
  tr -d '\r' <"$results"
else
  echo "No results file was written."
fi
echo "zl5cmdl exit status: $status"
exit "$status"
