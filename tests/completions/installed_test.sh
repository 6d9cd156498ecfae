#!/usr/bin/env bash
# Starts bash, zsh and fish on an installed tree and checks that each loads
# the completions of ruvane and pelkin by itself, from where it looks for
# packaged files: bash-completion's loader, zsh's compinit over its own
# $fpath, fish over its vendor completion folders. No completion file is
# sourced by hand.
#
# usage: installed_test.sh --build BUILD_DIR   installs the programs component
#                                              there into a scratch DESTDIR,
#                                              at the configured prefix
#        installed_test.sh --root ROOT         a tree already laid out as on
#                                              the system (unpacked .deb files)
#
# The tree stands in for /: each shell's own default search path (zsh's
# built-in $fpath, XDG_DATA_DIRS' default /usr/local/share:/usr/share) is
# taken with ROOT in front of every folder, so a file in the wrong folder is
# not found, as on the installed system. A shell that is not installed (for
# bash, the bash-completion package) is skipped, and said so; the test exits
# 77 (skipped) only when it could start none of them. CI and the package
# build install all three.
set -u
mode=${1-} arg=${2-}
work=$(mktemp -d "${TMPDIR:-/tmp}/textkit-completions.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
# Nothing of the user's own set-up may take part.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_DATA_HOME=$work/home/data
unset BASH_COMPLETION_USER_DIR XDG_DATA_DIRS ZDOTDIR

case $mode in
--build)
  root=$work/root
  DESTDIR=$root cmake --install "$arg" --component programs > /dev/null || exit 1
  ;;
--root)
  root=$(cd "$arg" && pwd) || exit 1
  ;;
*)
  echo "usage: $0 --build BUILD_DIR | --root ROOT" >&2
  exit 2
  ;;
esac

# The installed programs are on the PATH, as they would be (fish only loads
# the completions of a command it can find).
export PATH=$root/usr/bin:$root/usr/local/bin:$PATH

failed=0
fail() { echo "FAIL: $*"; failed=1; }
tested=()
skip() { echo "skipped: $*"; }
# Each shell gets a minute at most; none may be left running.
run() { timeout -k 5 60 "$@" < /dev/null; }

bash_completion=/usr/share/bash-completion/bash_completion
data_dirs=$root/usr/local/share:$root/usr/share

# bash: bash-completion's loader, as readline calls it for a command it has
# no completion for yet.
if [ ! -f $bash_completion ]; then
  skip "bash-completion is not installed ($bash_completion)"
else
  tested+=(bash)
  for prog in ruvane pelkin; do
    got=$(XDG_DATA_DIRS=$data_dirs run bash --norc --noprofile -c '
      source "$1"
      _completion_loader "$2"
      complete -p "$2"' bash $bash_completion "$prog" 2>&1)
    [ "$got" = "complete -F _$prog $prog" ] ||
      fail "bash did not load the completion of $prog: $got"
  done
fi

# zsh: compinit over the default $fpath, every folder of it under ROOT.
if ! command -v zsh > /dev/null; then
  skip "zsh is not installed"
else
  tested+=(zsh)
  got=$(run zsh -f -c '
    fpath=(${fpath/#/$1} $fpath)
    autoload -Uz compinit && compinit -u -D
    for prog in ruvane pelkin; do
      autoload +X _$prog 2> /dev/null
      print -r -- "$prog=$_comps[$prog] ${functions_source[_$prog]#$1}"
    done' zsh "$root" 2>&1)
  want=""
  for prog in ruvane pelkin; do
    # Where zsh found it: the folder for packaged files under /usr, for
    # local ones under /usr/local.
    if [ -f "$root/usr/share/zsh/vendor-completions/_$prog" ]; then
      want+="$prog=_$prog /usr/share/zsh/vendor-completions/_$prog"$'\n'
    else
      want+="$prog=_$prog /usr/local/share/zsh/site-functions/_$prog"$'\n'
    fi
  done
  [ "$got" = "${want%$'\n'}" ] || fail "zsh bound: $got, expected: ${want%$'\n'}"
fi

# fish: its vendor completion folders follow XDG_DATA_DIRS; offering the
# options proves the file was loaded. After "--longlines=" nothing is
# offered: the "=" itself offered again would make fish add a space, and the
# limit typed next would become a file name.
if ! command -v fish > /dev/null; then
  skip "fish is not installed"
else
  tested+=(fish)
  got=$(XDG_DATA_DIRS=$data_dirs run fish -c '
    complete -C "ruvane --ta"; complete -C "ruvane --longlines="
    complete -C "pelkin --wi"' 2>&1 | cut -f1)
  [ "$got" = $'--tabs\n--width' ] || fail "fish offered: $got"
fi

if [ ${#tested[@]} -eq 0 ]; then
  echo "none of bash-completion, zsh and fish is installed: skipped"
  exit 77
fi
[ $failed -eq 0 ] && echo "the installed completions of ruvane and pelkin load in: ${tested[*]}"
exit $failed
