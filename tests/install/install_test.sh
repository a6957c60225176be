#!/bin/sh
# Installs the build into a scratch prefix and runs the installed programs from elsewhere:
# zl5cmdl must find its energy files beside itself, and the manual pages must be in place.
# usage: install_test.sh BUILD_DIR CMAKE
set -eu
build=$1
cmake=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
for file in bin/zl5cmdl bin/taxswap bin/zlbed bin/zlmerge bin/zlpcr bin/NNdata2.thm bin/InitialVal.thm \
  share/man/man1/zl5cmdl.1 share/man/man1/taxswap.1 share/man/man1/zlbed.1 share/man/man1/zlmerge.1 \
  share/man/man1/zlpcr.1; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done

# Without arguments the program prints its help and says so: status 2. From another working
# directory, so only the files beside the installed program can be found.
status=0
out=$(cd / && "$prefix/bin/zl5cmdl" 2>&1) || status=$?
case "$out" in *"Energy files are missing"*) fail "installed zl5cmdl does not find its energy files" ;; esac
case "$out" in *"Error: No parameters given."*) ;; *) fail "unexpected output: $out" ;; esac
[ "$status" -eq 2 ] || fail "zl5cmdl without arguments exited with $status, not 2"

"$prefix/bin/zlbed" --help | grep -q "Usage: zlbed" || fail "installed zlbed does not run"
out=$("$prefix/bin/zlmerge" --version) || fail "installed zlmerge does not run"
case "$out" in "zlmerge (Quorvane suite) "*) ;; *) fail "unexpected zlmerge version line: $out" ;; esac
# zlpcr finds the same energy files beside itself.
printf 'a\tACGTTGCAAGGCTTAC\tTTGACCGATAGCATGG\n' >"$prefix/pairs.tsv"
printf '>t\nACGTTGCAAGGCTTACGGATCCATGCTAGCTAGGCATCGATCGGATCCATGCTATCGGTCAAGCT\n' >"$prefix/t.fa"
out=$(cd / && "$prefix/bin/zlpcr" "$prefix/pairs.tsv" "$prefix/t.fa" 2>&1) || fail "installed zlpcr: $out"
case "$out" in *"	FR	"*) ;; *) fail "installed zlpcr finds no product: $out" ;; esac
echo "installed into $prefix: OK"
