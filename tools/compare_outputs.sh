#!/usr/bin/env bash
# Byte-for-byte comparison of two builds of the suite on a broad set of runs: for a change that
# must not alter any output (a restructuring, a speed-up).
#   tools/compare_outputs.sh OLD NEW   OLD, NEW: a folder holding zl5cmdl, zlmerge, zlbed, taxswap
#                                      (with the energy files), or a CMake build folder.
# Each run's results file, index file, console, standard error and exit status are compared: every
# results format, 1 to 7 threads, filters, control and lower-case probes, probes that need the
# target's text, faulty target lists, errors of the command line, split runs and their merge, zlbed,
# and taxswap's dialogue. DNASUITE_COMPARE_DATA names a folder with larger inputs (chr.fa: a
# chromosome; probes20k.txt; db.fa: a database of short records; dbprobes.txt) for more runs.
# KEEP=1 keeps the outputs' folder. Exit status 0 when every run is the same.
set -uo pipefail
prog() { if [ -x "$1/$2" ]; then echo "$1/$2"; else echo "$1/apps/$2/$2"; fi; }
OLD=$(cd "$1" && pwd); NEW=$(cd "$2" && pwd)
W=$(mktemp -d /tmp/compare.XXXXXX); IN=$W/in; mkdir -p $IN
SRC=$(cd "$(dirname "$0")/.." && pwd); B=${DNASUITE_COMPARE_DATA:-}
cp -r $SRC/examples/* $IN/; cp $SRC/tests/data/zl5cmdl/*.fa $IN/; cp -r $SRC/tests/data/workflow/targets $IN/wf
cp $SRC/tests/data/workflow/probes_named.fa $SRC/tests/data/workflow/probes.txt $IN/ 2>/dev/null
printf 'in/targets/fragment_a.fa\nin/targets/fragment_b.fa\nin/chromosome_plus_phage.fa\nin/sites.fa\nin/wf/chr_a.fa\nin/wf/chr_b.fa\nin/wf/multi.fa\n' > $IN/all.txt
printf 'in/targets/fragment_a.fa\nin/missing.fa\nin/targets/fragment_b.fa\nin/reads.fq\nin/frag.fa.gz\n' > $IN/faulty.txt
printf '@r1\nACGT\n+\nIIII\n' > $IN/reads.fq; gzip -c $IN/targets/fragment_a.fa > $IN/frag.fa.gz
{ cat $IN/probes.txt; echo GATCCNAGGCTTACGGATCA; echo gatcctaggcttacggatca; echo XCONTROL; echo ENDPROBE; echo ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGT; } > $IN/mixed.txt
if [ -n "$B" ] && [ -f "$B/chr.fa" ]; then
  ln -s $B/chr.fa $IN/chr.fa; echo in/chr.fa > $IN/chr.list; head -2000 $B/probes20k.txt > $IN/p2k.txt
  awk '/^>/{n++} n<=400' $B/db.fa > $IN/db400.fa; echo in/db400.fa > $IN/db.list; cp $B/dbprobes.txt $IN/
fi
export IN
cases=0; diffs=0
run() {  # name args...
  local name=$1; shift
  for side in old new; do
    local dir=$W/$side/$name; mkdir -p $dir; local bin=$OLD; [ $side = new ] && bin=$NEW
    ( cd $dir && ln -s $IN in && "$(prog $bin zl5cmdl)" "$@" > console.txt 2> stderr.txt; echo $? > status.txt )
    rm -f $dir/in
  done
  cases=$((cases+1))
  if ! diff -r -q $W/old/$name $W/new/$name > /dev/null; then diffs=$((diffs+1)); echo "DIFFERS: $name"; diff -r $W/old/$name $W/new/$name | head -10; fi
}
Z="-PROBEFILE in/probes.txt -TARGETLIST in/all.txt -OUTFILE out.txt"
cd $IN
for f in reduced original table; do for t in 1 2 3 7; do
  run ex-$f-t$t $Z -MISMATCHES 2 -GCUTOFF 0 -STRAND both -RESULTSFORMAT $f -THREADS $t
  run mixed-$f-t$t -PROBEFILE in/mixed.txt -TARGETLIST in/all.txt -OUTFILE out.txt -MISMATCHES 3 -GCUTOFF 0 -STRAND both -RESULTSFORMAT $f -THREADS $t
  run named-$f-t$t -PROBEFILE in/probes_named.fa -TARGETLIST in/all.txt -OUTFILE out.txt -MISMATCHES 1 -GCUTOFF -5 -STRAND comple -RESULTSFORMAT $f -THREADS $t
done; done
for s in allowed atmost more; do for a in all moststable; do for t in 1 3; do
  run filt-$s-$a-t$t $Z -MISMATCHES 3 -GCUTOFF 0 -STRAND both -SITESFILTERING $s -SITESAMBIG $a -RESULTSFORMAT table -THREADS $t
done; done; done
for t in 1 2 7; do run faulty-t$t -PROBEFILE in/probes.txt -TARGETLIST in/faulty.txt -OUTFILE out.txt -MISMATCHES 2 -STRAND both -THREADS $t; done
run err-noprobe -PROBEFILE in/nope.txt -TARGETLIST in/all.txt -OUTFILE out.txt
run err-badparam $Z -MISMATCHES x
run err-unknown $Z -MISMATCH 2
run err-none
run help -h
for p in 1 2; do for q in 1 2 3; do
  run shard-$p-$q $Z -MISMATCHES 2 -STRAND both -PROBESHARD $p/2 -TARGETSHARD $q/3 -INDEXFILE out.txt.idx -THREADS 2
done; done
if [ -f $IN/chr.fa ]; then
  for f in reduced table; do for t in 1 2; do
    run chr-$f-t$t -PROBEFILE in/p2k.txt -TARGETLIST in/chr.list -OUTFILE out.txt -MISMATCHES 2 -GCUTOFF 1000 -STRAND both -RESULTSFORMAT $f -THREADS $t
  done; done
  run chr-text-t2 -PROBEFILE in/p2k.txt -TARGETLIST in/chr.list -OUTFILE out.txt -MISMATCHES 2 -GCUTOFF 1000 -STRAND both -SITESFILTERING more -THREADS 2
  for t in 1 2 3; do
    run db-t$t -PROBEFILE in/dbprobes.txt -TARGETLIST in/db.list -OUTFILE out.txt -MISMATCHES 2 -GCUTOFF 1000 -STRAND both -THREADS $t
    run db-orig-t$t -PROBEFILE in/dbprobes.txt -TARGETLIST in/db.list -OUTFILE out.txt -MISMATCHES 1 -GCUTOFF 0 -STRAND both -RESULTSFORMAT original -SITESAMBIG moststable -THREADS $t
  done
  run db-shard -PROBEFILE in/dbprobes.txt -TARGETLIST in/db.list -OUTFILE out.txt -MISMATCHES 2 -TARGETSHARD 2/3 -INDEXFILE out.idx -THREADS 2
fi
# zlmerge and zlbed on the new build's parts, each side with its own programs
for side in old new; do
  bin=$OLD; [ $side = new ] && bin=$NEW; d=$W/$side
  ( cd $d && "$(prog $bin zlmerge)" -o merged.txt shard-*/out.txt > merge.console 2>&1; echo $? >> merge.console
    for f in ex-reduced-t1 ex-original-t1 ex-table-t1; do "$(prog $bin zlbed)" $f/out.txt > $f.bed 2>&1; echo $? >> $f.bed; done
    "$(prog $bin zlbed)" --score scaled ex-table-t2/out.txt > scaled.bed 2>&1 )
done
cases=$((cases+1)); diff -q $W/old/merged.txt $W/new/merged.txt >/dev/null && diff -q $W/old/merge.console $W/new/merge.console >/dev/null || { diffs=$((diffs+1)); echo "DIFFERS: zlmerge"; }
for f in ex-reduced-t1 ex-original-t1 ex-table-t1 scaled; do cases=$((cases+1)); cmp -s $W/old/$f.bed $W/new/$f.bed || { diffs=$((diffs+1)); echo "DIFFERS: zlbed $f"; }; done
# taxswap: the dialogue on standard input
for side in old new; do
  bin=$OLD; [ $side = new ] && bin=$NEW; d=$W/$side/taxswap; mkdir -p $d; cp $SRC/tests/data/taxswap/* $d/
  ( cd $d && printf 'primates.dnd\nprimates_names.txt\nout.dnd\n' | "$(prog $bin taxswap)" > console.txt 2>&1; echo $? >> console.txt
    printf 'primates_named.dnd\nprimates_names.txt\nout2.dnd\n' | "$(prog $bin taxswap)" -w > console2.txt 2>&1; echo $? >> console2.txt )
done
cases=$((cases+1)); diff -r -q $W/old/taxswap $W/new/taxswap >/dev/null || { diffs=$((diffs+1)); echo "DIFFERS: taxswap"; diff -r $W/old/taxswap $W/new/taxswap | head; }
echo "compared $cases runs: $diffs differ ($W)"
[ $diffs -eq 0 ] && [ -z "${KEEP:-}" ] && rm -rf $W
[ $diffs -eq 0 ]
