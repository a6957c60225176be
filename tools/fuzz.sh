#!/usr/bin/env bash
# Fuzzes the input readers, the parameters, a whole zl5cmdl run and taxswap's renaming with
# libFuzzer under AddressSanitizer and UBSan (clang from Debian's packages).
#
# Usage: tools/fuzz.sh [--time SECONDS] [--jobs N] [--ci] [target...]
#   default  each target (all of fuzz/*.cpp, or those named) runs for SECONDS (120) seconds
#            from its saved corpus fuzz/corpus/<target>/; afterwards the corpus and the new
#            inputs are merged back, minimised (-merge=1), into fuzz/corpus/<target>/.
#   --ci     each target only runs over its saved corpus, once (seconds); nothing is changed.
#   --jobs   how many targets run at the same time (1).
# Any finding (crash, sanitizer report, broken property, time-out) makes the exit status 1;
# the input that caused it is kept in <build>/findings/<target>/ and named in the output.
# FUZZ_BUILD_DIR chooses the build directory (build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=120
jobs=1
ci=0
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --time) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --ci) ci=1; shift ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    -*) echo "fuzz.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if [ ${#targets[@]} -eq 0 ]; then
  for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

bash scripts/install-deps.sh clang llvm libclang-rt-dev  # libclang-rt-dev: libFuzzer and the sanitizer runtimes
build=${FUZZ_BUILD_DIR:-build-fuzz}
# Instrumented objects are rebuilt for every change of a library; ccache keeps the rest.
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDNASUITE_FUZZ=ON -DDNASUITE_TESTS=OFF >/dev/null
build_targets=()
for target in "${targets[@]}"; do build_targets+=(--target "fuzz_$target"); done
cmake --build "$build" -j "$(( $(nproc) < 2 ? $(nproc) : 2 ))" "${build_targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Enough for the largest input the targets are given; a run that takes longer is a hang.
common=(-max_len=4096 -timeout=20 -rss_limit_mb=2048 -print_final_stats=1)

# Runs one target; prints one summary line; returns non-zero on a finding.
fuzz_one() {
  local target=$1
  local exe="$build/fuzz/fuzz_$target"
  local corpus="fuzz/corpus/$target"
  local findings="$build/findings/$target"
  local log="$build/findings/$target.log"
  local dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  # Energy files are line tables: short inputs reach every rule and keep the corpus small.
  local limit=()
  case "$target" in *_energy) limit=(-max_len=1024) ;; esac
  mkdir -p "$corpus" "$findings"
  local started=$SECONDS
  if [ "$ci" -eq 1 ]; then
    # Only the saved inputs, each once.
    if ! "$exe" "${common[@]}" "${dict[@]}" -runs=0 -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1; then
      echo "FINDING in $target (saved corpus): see $log"
      tail -n 30 "$log"
      return 1
    fi
  else
    local fresh merged
    fresh=$(mktemp -d)
    merged=$(mktemp -d)
    local status=0
    "$exe" "${common[@]}" "${limit[@]}" "${dict[@]}" -max_total_time="$seconds" -artifact_prefix="$findings/" \
      "$fresh" "$corpus" >"$log" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      echo "FINDING in $target after $((SECONDS - started)) s: see $log and $findings/"
      grep -m1 -A12 -E 'property failed|ERROR|runtime error' "$log" || tail -n 30 "$log"
      rm -rf "$fresh" "$merged"
      return 1
    fi
    # Keep only the inputs that add coverage, so the corpus in the repository stays small.
    "$exe" "${common[@]}" -merge=1 "$merged" "$corpus" "$fresh" >>"$log" 2>&1
    find "$corpus" -type f -delete
    find "$merged" -type f -exec mv -t "$corpus" {} +
    rm -rf "$fresh" "$merged"
  fi
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -n 1 | grep -o '[0-9]*$' || echo '?')
  echo "$target: $((SECONDS - started)) s, $runs runs, corpus $(find "$corpus" -type f | wc -l) files," \
    "$(( $(cat "$corpus"/* 2>/dev/null | wc -c) / 1024 )) KB"
}

failed=0
running=0
for target in "${targets[@]}"; do
  fuzz_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
echo "corpus in all: $(( $(find fuzz/corpus -type f -exec cat {} + | wc -c) / 1024 )) KB"
if [ "$failed" -ne 0 ]; then
  echo "fuzz.sh: findings above" >&2
  exit 1
fi
