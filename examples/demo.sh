#!/usr/bin/env bash
# Builds everything (release preset, no tests, so GoogleTest is not needed),
# runs the tools on the demo inputs kept beside this script, and checks that
# the sample runs shown in README.md still match what the programs print.
#
# DEMO_BUILD_DIR builds somewhere else than build/release.
set -eu
cd "$(dirname "$0")/.."
build=${DEMO_BUILD_DIR:-build/release}
case $build in
/*) bin=$build ;;
*) bin=$PWD/$build ;;
esac

cmake --preset release -B "$build" -DTEXTKIT_TESTS=OFF > /dev/null
cmake --build "$build"

# Prints the command as a user would type it, runs it, and shows its status.
run() {
  local prog=$1
  shift
  echo "\$ $(basename "$prog") $*"
  local status=0
  "$prog" "$@" || status=$?
  echo "[exit status $status]"
  echo
}
ruvane=$build/ruvane/ruvane
pelkin=$build/pelkin/pelkin
example=$build/examples/lexorin/lexorin_example

echo
echo "== ruvane: TABs and long lines"
run "$ruvane" examples/clean.c
run "$ruvane" examples/demo.c examples/clean.c
run "$ruvane" -v -f examples/demo.c
run "$ruvane" -c -v -f -l60 examples/demo.c
run "$ruvane" -t examples/clean.c no-such-file.c

echo "== pelkin: hex dumps"
run "$pelkin" examples/pelkin/hello.txt
run "$pelkin" -w8 -c examples/pelkin/hello.txt
run "$pelkin" -w32 examples/pelkin/all-bytes.bin
echo "\$ printf 'Hello, pelkin!\\n' | pelkin -w5"
printf 'Hello, pelkin!\n' | "$pelkin" -w5
echo

echo "== Lexorin: a program linked with the library asks a dictionary everything"
run "$example" examples/lexorin/words.txt

# README.md and docs/lexorin.md show sample runs as fenced blocks whose first
# line is the command, "$ " in front, and whose other lines are its output.
# Each is run again here, with the programs just built, and must print
# exactly that. The example program's source that they show must be
# examples/lexorin/example.cpp.
pages=(README.md docs/lexorin.md)
echo "== ${pages[*]}: the sample runs and the example's source"
readme=$(mktemp -d "${TMPDIR:-/tmp}/textkit-readme.XXXXXX")
trap 'rm -rf "$readme"' EXIT
awk -v dir="$readme" '
  /^```/ {
    if (inblock) { inblock = 0; if (file != "") close(file); file = "" }
    else { inblock = 1; first = 1; if ($0 == "```cpp") { file = dir "/example.cpp"; first = 0 } }
    next
  }
  inblock && first {
    first = 0
    if (substr($0, 1, 2) == "$ ") file = sprintf("%s/run%02d", dir, ++runs)
  }
  inblock && file != "" { print > file }
' "${pages[@]}"

failed=0
if ! diff -u examples/lexorin/example.cpp "$readme/example.cpp"; then
  echo "${pages[*]}: the example's source differs from examples/lexorin/example.cpp"
  failed=1
fi
checked=0
for sample in "$readme"/run*; do
  [ -e "$sample" ] || continue
  cmd=$(head -n 1 "$sample")
  cmd=${cmd#\$ }
  cmd=${cmd//build\/release\//$build/}
  # "ruvane" and "pelkin" in a sample are the programs just built.
  if ! diff -u <(tail -n +2 "$sample") \
         <(PATH="$bin/ruvane:$bin/pelkin:$PATH" bash -c "$cmd" 2>&1 || true); then
    echo "${pages[*]}: the sample run of \"$cmd\" differs from a real run (above)"
    failed=1
  fi
  checked=$((checked + 1))
done
if [ "$checked" -eq 0 ]; then
  echo "${pages[*]}: no sample run found"
  failed=1
fi
[ "$failed" -eq 0 ] || exit 1
echo "the example's source and $checked sample runs match"
