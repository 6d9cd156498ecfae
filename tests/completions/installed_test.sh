#!/usr/bin/env bash
# Installs the "programs" component into a scratch prefix and checks that the
# completions land where each shell looks for them, under the names it looks
# for, and that the installed bash completion registers itself.
#
# usage: installed_test.sh BUILD_DIR
set -u
build=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/textkit-completions.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --component programs --prefix "$prefix" > /dev/null || exit 1

failed=0
for prog in ruvane pelkin; do
  for f in share/bash-completion/completions/$prog \
           share/zsh/site-functions/_$prog \
           share/fish/vendor_completions.d/$prog.fish; do
    if [ ! -s "$prefix/$f" ]; then
      echo "FAIL: not installed: $f"
      failed=1
    fi
  done
  # bash-completion sources the file named after the command on first use.
  got=$(bash -c 'source "$1" && complete -p "$2"' bash \
          "$prefix/share/bash-completion/completions/$prog" "$prog" 2>&1)
  if [ "$got" != "complete -F _$prog $prog" ]; then
    echo "FAIL: the installed bash completion for $prog registers: $got"
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "completions installed for bash, zsh and fish"
exit $failed
