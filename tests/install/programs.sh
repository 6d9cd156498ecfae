#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks that both programs and
# their manual pages land where users look for them, and that the installed
# programs run.
set -eu
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/textkit-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" > /dev/null

fail=0
for f in bin/ruvane bin/pelkin share/man/man1/ruvane.1 share/man/man1/pelkin.1; do
  if [ ! -f "$prefix/$f" ]; then
    echo "not installed: $f"
    fail=1
  fi
done
for p in ruvane pelkin; do
  if [ -f "$prefix/bin/$p" ] && [ ! -x "$prefix/bin/$p" ]; then
    echo "not executable: bin/$p"
    fail=1
  fi
done
[ $fail -eq 0 ] || exit 1

printf 'a\tb\n' > "$prefix/t.c"
status=0
out=$("$prefix/bin/ruvane" -t "$prefix/t.c") || status=$?
want="*****  TABS IN USE  *****: Number of tabs in the file is 1."
if [ "$status" -ne 1 ] || [ "$out" != "$want" ]; then
  echo "installed ruvane: status $status, output: $out"
  exit 1
fi
out=$(printf 'AB' | "$prefix/bin/pelkin" | sed -n 5p)
if [ "${out:0:12}" != "000000 41 42" ]; then
  echo "installed pelkin printed: $out"
  exit 1
fi
echo "installed and ran both programs"
