#!/usr/bin/env bash
# The Snakemake workflow end to end: a run split into 3 probe parts x 2 target parts must merge
# into the very bytes of one zl5cmdl run, in every results format, with named probes and a
# multi-record target file; a part that fails must fail the run, show zl5cmdl's message and
# leave no merged file, and the rerun must redo only the parts that are missing; parts run with
# other settings must fail the merge, with zlmerge's message naming the setting.
# usage: workflow_test.sh ZL5CMDL ZLMERGE SOURCE_DIR     (exit 77: snakemake is not installed)
set -euo pipefail
zl5cmdl=$(realpath "$1")
zlmerge=$(realpath "$2")
source_dir=$(realpath "$3")
snakefile=$source_dir/workflow/Snakefile
fixtures=$source_dir/tests/data/workflow

if ! command -v snakemake >/dev/null 2>&1; then
  echo "snakemake is not installed (scripts/install-deps.sh snakemake installs it): skipped"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

zl_args="-MISMATCHES 2 -STRAND both -GCUTOFF -5"

# Runs the workflow in a fresh copy of the fixtures, from that folder with relative paths, as a
# user would; extra config words follow. Its output is kept in snakemake.log there.
workflow() {
  local dir=$1
  shift
  (cd "$dir" && snakemake --snakefile "$snakefile" --cores 2 --config "$@" >snakemake.log 2>&1)
}

fresh_copy() {
  local dir=$work/$1
  mkdir -p "$dir"
  cp -r "$fixtures"/. "$dir"
  echo "$dir"
}

# One case: probe file and results format; the merged file must equal one zl5cmdl run.
check_case() {
  local probes=$1 format=$2
  local dir
  dir=$(fresh_copy "$format-${probes%%.*}")
  (cd "$dir" && "$zl5cmdl" -PROBEFILE "$probes" -TARGETLIST targets.txt -OUTFILE whole.txt $zl_args \
    -RESULTSFORMAT "$format" >whole.log) || fail "the single zl5cmdl run ($probes, $format) failed"
  workflow "$dir" probes="$probes" targets=targets.txt outfile=out/merged.txt probe_shards=3 target_shards=2 \
    zl_args="$zl_args -RESULTSFORMAT $format" zl5cmdl="$zl5cmdl" zlmerge="$zlmerge" ||
    fail "the workflow ($probes, $format) failed: $(cat "$dir/snakemake.log")"
  cmp "$dir/whole.txt" "$dir/out/merged.txt" || fail "merged results ($probes, $format) differ from one run"
  # Six parts, each its own zl5cmdl run with its own part of the grid.
  [ "$(grep -c 'PROBESHARD [1-3]/3' "$dir"/out/merged.txt.shards/*.log | grep -c ':1$')" -eq 6 ] ||
    fail "not six parts ($probes, $format)"
  # The parts' results are the workflow's own: gone once merged, logs kept.
  if ls "$dir"/out/merged.txt.shards/*.txt >/dev/null 2>&1; then fail "part results left after the merge"; fi
  echo "ok: $probes, $format"
}

for format in reduced original table; do
  check_case probes_named.fa "$format"
done
check_case probes.txt reduced

# The fixture must exercise what it is meant to: several targets from one file, named probes,
# and a title line that reads like a record and ends with a backslash.
whole=$work/reduced-probes_named/whole.txt
grep -q '^# Number of sequences = 5' "$whole" || fail "the multi-record target file did not give 5 targets"
grep -q '^>2\\0\\ACGT.*\\'$'\r''$' "$whole" || fail "the record-like title line is not in the results"
table=$work/table-probes_named/whole.txt
awk -F'\t' 'NR > 1 && $4 == "p07" { found = 1 } END { exit !found }' "$table" ||
  fail "the named probe p07 has no row in the table"

# A part that fails: a wrapper around zl5cmdl spoils the parameters of probe part 2, target part 1
# while the file FAIL exists, and logs every call.
dir=$(fresh_copy failing)
cat >"$dir/zl5cmdl-wrapper" <<EOF
#!/bin/sh
echo "\$*" >>calls.log
case "\$*" in
*"-PROBESHARD 2/3 -TARGETSHARD 1/2"*) [ -e FAIL ] && exec "$zl5cmdl" "\$@" -MISMATCHES x ;;
esac
exec "$zl5cmdl" "\$@"
EOF
chmod +x "$dir/zl5cmdl-wrapper"
touch "$dir/FAIL"
config=(probes=probes_named.fa targets=targets.txt outfile=merged.txt probe_shards=3 target_shards=2
  zl_args="$zl_args" zl5cmdl=./zl5cmdl-wrapper zlmerge="$zlmerge")
if workflow "$dir" "${config[@]}"; then fail "the workflow succeeded with a failing part"; fi
grep -q 'Error: The value x of -MISMATCHES is not a whole number.' "$dir/snakemake.log" ||
  fail "zl5cmdl's message is not in the workflow's output: $(cat "$dir/snakemake.log")"
grep -q 'zl5cmdl failed on probe part 2 of 3, target part 1 of 2' "$dir/snakemake.log" ||
  fail "the failed part is not named"
[ ! -e "$dir/merged.txt" ] || fail "a merged file was left after a part failed"
ls "$dir"/.merged.txt.zlmerge-* >/dev/null 2>&1 && fail "a temporary merged file was left"
done_before=$(cd "$dir/merged.txt.shards" && ls -- *.txt.idx 2>/dev/null | sed 's/\.txt\.idx$//' | sort)

# The rerun, with the cause gone, redoes only the parts that have no results yet.
rm "$dir/FAIL"
: >"$dir/calls.log"
workflow "$dir" "${config[@]}" || fail "the rerun failed: $(cat "$dir/snakemake.log")"
cmp "$work/reduced-probes_named/whole.txt" "$dir/merged.txt" || fail "the rerun's merged file differs from one run"
rerun=$(sed -E 's/.*-PROBESHARD ([0-9]+)\/3 -TARGETSHARD ([0-9]+)\/2.*/p\1-t\2/' "$dir/calls.log" | sort)
[ -n "$rerun" ] || fail "the rerun ran no part"
for part in $done_before; do
  if grep -qx "$part" <<<"$rerun"; then fail "the rerun redid $part, which was complete"; fi
done
grep -qx p2-t1 <<<"$rerun" || fail "the rerun did not redo the failed part"
echo "ok: a failed part leaves no merged file; the rerun redid only $(echo $rerun)"

# A part run with other settings (a wrapper gives probe part 2, target part 1 another -MISMATCHES),
# in the table format, whose results show no setting: the merge refuses it and leaves no merged file.
dir=$(fresh_copy mixed)
cat >"$dir/zl5cmdl-wrapper" <<EOF
#!/bin/sh
case "\$*" in
*"-PROBESHARD 2/3 -TARGETSHARD 1/2"*) exec "$zl5cmdl" "\$@" -MISMATCHES 0 ;;
esac
exec "$zl5cmdl" "\$@"
EOF
chmod +x "$dir/zl5cmdl-wrapper"
if workflow "$dir" probes=probes_named.fa targets=targets.txt outfile=merged.txt probe_shards=3 target_shards=2 \
  zl_args="$zl_args -RESULTSFORMAT table" zl5cmdl=./zl5cmdl-wrapper zlmerge="$zlmerge"; then
  fail "the workflow merged a part run with other settings"
fi
message='zlmerge: -MISMATCHES is 2 in merged.txt.shards/p1-t1.txt and 0 in merged.txt.shards/p2-t1.txt: they are not parts'
grep -qF "$message" "$dir/snakemake.log" || fail "zlmerge's message is not in the workflow's output: $(cat "$dir/snakemake.log")"
[ ! -e "$dir/merged.txt" ] || fail "a merged file was left from parts of different runs"
echo "ok: parts run with other settings are not merged"
