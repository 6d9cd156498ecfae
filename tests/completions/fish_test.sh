#!/usr/bin/env bash
# Checks the fish completions of ruvane and pelkin: each file parses, and
# fish's own completer (complete -C) offers the right words for a table of
# command lines.  Exits 77 (skipped) where fish is not installed.
#
# usage: fish_test.sh SOURCE_DIR
set -u
src=$(cd "$1" && pwd)
if ! command -v fish > /dev/null; then
  echo "fish is not installed: skipped"
  exit 77
fi

failed=0
for prog in ruvane pelkin; do
  if ! fish -n "$src/$prog/completions/$prog.fish"; then
    echo "FAIL: fish -n $src/$prog/completions/$prog.fish"
    failed=1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/completions.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/home" "$work/none"
cd "$work/files" || exit 1
touch alpha.c alpha.h beta.txt -- -dash.c --tabs.c
export HOME=$work/home XDG_CONFIG_HOME=$work/home XDG_DATA_HOME=$work/home

# check LINE EXPECTED: the first field of each completion fish offers for
# LINE (the cursor at its end), in any order, against the blank-separated
# words of EXPECTED.
count=0
check() {
  local got want
  got=$(fish -N -c '
    set -g fish_complete_path $argv[1]
    source $argv[2]/ruvane/completions/ruvane.fish
    source $argv[2]/pelkin/completions/pelkin.fish
    complete -C $argv[3]' "$work/none" "$src" "$1" 2>&1 | cut -f1 | LC_ALL=C sort)
  want=$(printf '%s\n' $2 | LC_ALL=C sort)
  count=$((count + 1))
  if [ "$got" != "$want" ]; then
    printf 'FAIL: [%s]\n  offered:  %s\n  expected: %s\n' "$1" "$(echo $got)" "$(echo $want)"
    failed=1
  fi
}

files='--tabs.c -dash.c alpha.c alpha.h beta.txt'
options='--tabs --longlines= --all --color --verbose --filename --help'
check 'ruvane --'              "$options --tabs.c"
check 'ruvane --lo'            '--longlines='
# Nothing once the "=" is there: a word offered whole gets a space after it.
check 'ruvane --longlines='    ''
check 'ruvane --longlines=1'   ''
check 'ruvane --long=1'        ''
check 'ruvane -l '             "$files"
check 'ruvane -l80 al'         'alpha.c alpha.h'
check 'ruvane -v b'            'beta.txt'
check 'ruvane -- -'            '-dash.c --tabs.c'
check 'ruvane -- --t'          '--tabs.c'
check 'pelkin --'              '--width --color --help --tabs.c'
check 'pelkin -w '             ''
check 'pelkin --width '        ''
check 'pelkin --width='        ''
check 'pelkin -w8 al'          'alpha.c alpha.h'
check 'pelkin -w 8 al'         'alpha.c alpha.h'
check 'pelkin --width 8 al'    'alpha.c alpha.h'
check 'pelkin -c b'            'beta.txt'
check 'pelkin -- -'            '-dash.c --tabs.c'
check 'pelkin -- --c'          ''

[ $failed -eq 0 ] && echo "fish completions parse; $count completion cases passed"
exit $failed
