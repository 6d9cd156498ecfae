#!/usr/bin/env bash
# Checks the zsh completions of ruvane and pelkin: each file parses, and
# compinit, finding them on $fpath, binds each to its program.  Exits 77
# (skipped) where zsh is not installed.
#
# usage: zsh_test.sh SOURCE_DIR
set -u
src=$(cd "$1" && pwd)
if ! command -v zsh > /dev/null; then
  echo "zsh is not installed: skipped"
  exit 77
fi

failed=0
for prog in ruvane pelkin; do
  file=$src/$prog/completions/_$prog
  if ! zsh -n "$file"; then
    echo "FAIL: zsh -n $file"
    failed=1
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/completions.XXXXXX")
trap 'rm -rf "$work"' EXIT
bound=$(cd "$work" && HOME=$work zsh -f -c '
  fpath=("$1"/ruvane/completions "$1"/pelkin/completions $fpath)
  autoload -Uz compinit && compinit -u -D
  print -r -- "ruvane=$_comps[ruvane] pelkin=$_comps[pelkin]"' zsh "$src" 2>&1)
if [ "$bound" != "ruvane=_ruvane pelkin=_pelkin" ]; then
  echo "FAIL: compinit bound: $bound"
  failed=1
fi
[ $failed -eq 0 ] && echo "zsh completions parse and are bound to ruvane and pelkin"
exit $failed
