#!/usr/bin/env bash
# The progress line: drawn on standard error when it is a terminal (checked in a tmux pane,
# whose raw output is logged), never when standard error is redirected.
# usage: progress_terminal.sh ZL5CMDL_EXE EXAMPLES_DIR
set -euo pipefail
exe=$1
examples=$2
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux not installed: skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'tmux -L "zlprogress$$" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r "$examples"/. "$work"/
cd "$work"
args=(-PROBEFILE probes.txt -TARGETLIST targets.txt -MISMATCHES 1 -GCUTOFF -8 -STRAND both)

# Redirected: nothing on standard error, and the console text is the plain one.
"$exe" "${args[@]}" -OUTFILE results.txt >plain.out 2>plain.err
mv results.txt plain.txt
if [ -s plain.err ]; then
  echo "progress written although standard error is not a terminal:"; cat plain.err; exit 1
fi

# A terminal: standard output goes to a file, standard error to the pane.
sock="zlprogress$$"
tmux -L "$sock" new-session -d -x 160 -y 20 "bash --norc --noprofile"
tmux -L "$sock" pipe-pane -o -t 0 "cat >> '$work/pane.log'"
tmux -L "$sock" send-keys -t 0 "'$exe' ${args[*]} -OUTFILE results.txt >tty.out; echo \$? > done" Enter
for _ in $(seq 100); do [ -s done ] && break; sleep 0.1; done
[ -s done ] || { echo "run did not finish"; exit 1; }
sleep 0.2
grep -q "target 1 of 2, probes 0 of 6" pane.log || { echo "no progress line seen on the terminal"; cat -v pane.log; exit 1; }
cmp plain.out tty.out || { echo "console text differs with a terminal on standard error"; exit 1; }
cmp plain.txt results.txt || { echo "results differ"; exit 1; }
tmux -L "$sock" capture-pane -p -t 0 > screen.txt
if grep -q "probes .* of" screen.txt; then echo "progress line not cleared:"; cat screen.txt; exit 1; fi
echo "progress line seen on a terminal and cleared; none when redirected"
