#!/bin/sh
# The manual pages format without warnings and name every zl5cmdl parameter. Skipped (77)
# where groff is not installed.
# usage: man_test.sh MAN_DIR
set -eu
man=$1
command -v groff >/dev/null 2>&1 || { echo "groff not installed: skipped"; exit 77; }
status=0
for page in "$man"/zl5cmdl.1 "$man"/taxswap.1 "$man"/zlbed.1 "$man"/zlmerge.1 "$man"/zlpcr.1; do
  warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    status=1
  fi
done
for name in PROBEFILE TARGETLIST OUTFILE GCUTOFF MISMATCHES STRAND SITESFILTERING SITESAMBIG RESULTSFORMAT \
  NA CONC THREADS PROBESHARD TARGETSHARD INDEXFILE; do
  grep -q "^\.BI \\\\-$name \"" "$man/zl5cmdl.1" || { echo "zl5cmdl.1 does not describe -$name" >&2; status=1; }
done
exit $status
