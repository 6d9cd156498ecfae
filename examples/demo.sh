#!/usr/bin/env bash
# Builds everything (release preset) and runs the tools on the demo inputs
# kept beside this script.
set -eu
cd "$(dirname "$0")/.."

cmake --preset release > /dev/null
cmake --build --preset release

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
ruvane=build/release/ruvane/ruvane

echo
echo "== ruvane: TABs and long lines"
run "$ruvane" examples/clean.c
run "$ruvane" examples/demo.c examples/clean.c
run "$ruvane" -v -f examples/demo.c
run "$ruvane" -c -v -f -l60 examples/demo.c
run "$ruvane" -t examples/clean.c no-such-file.c

echo "== pelkin: hex dumps"
pelkin=build/release/pelkin/pelkin
run "$pelkin" examples/pelkin/hello.txt
run "$pelkin" -w8 -c examples/pelkin/hello.txt
run "$pelkin" -w32 examples/pelkin/all-bytes.bin
echo "\$ printf 'Hello, pelkin!\\n' | pelkin -w5"
printf 'Hello, pelkin!\n' | "$pelkin" -w5
echo

echo "== Lexorin: a program linked with the library asks a dictionary everything"
run build/release/examples/lexorin/lexorin_example examples/lexorin/words.txt
