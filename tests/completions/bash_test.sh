#!/usr/bin/env bash
# Drives the bash completion functions of ruvane and pelkin the way bash
# does: COMP_LINE and COMP_POINT hold the line up to the cursor, COMP_WORDS
# and COMP_CWORD its words, split as readline splits them (at blanks outside
# quotes, and at "=" and ":", which COMP_WORDBREAKS holds), and $2 the part
# of the last word that readline replaces.  Each case checks the words
# offered and the options asked of compopt.  Then bash_typed.sh types lines
# into a real interactive bash; where it cannot (no tmux), only the cases
# here count.
#
# usage: bash_test.sh SOURCE_DIR
set -u
src=$(cd "$1" && pwd) || exit 1
here=$(cd "$(dirname "$0")" && pwd) || exit 1

# shellcheck source=/dev/null
source "$src/ruvane/completions/ruvane.bash"
# shellcheck source=/dev/null
source "$src/pelkin/completions/pelkin.bash"

work=$(mktemp -d "${TMPDIR:-/tmp}/completions.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch alpha.c alpha.h beta.txt -- -dash.c --tabs.c a=b.c x:y.c 'with space.c' \
  'back\slash.c' "it's.c"
mkdir sub

# compopt only works inside a completion that readline started; here it
# records what the function asked for.
compopt() { asked+="${asked:+ }$*"; }

# Splits $1 into COMP_WORDS as readline does.  Quotes and backslashes stay
# in the words, as bash leaves them.  Sets text to what readline replaces:
# the part of the last word after a quote left open, nothing after "=" or
# ":", else the whole word.
split_line() {
  local line=$1 i c word= quote= escaped= breaks= opened=
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    if [[ -n $escaped ]]; then
      word+=$c
      escaped=
    elif [[ -n $quote && $c == "$quote" ]]; then
      word+=$c
      quote=
    elif [[ -n $quote ]]; then
      word+=$c
      [[ $c == '\' && $quote == '"' ]] && escaped=1
    elif [[ $c == [[:blank:]] ]]; then
      [[ -n $word ]] && COMP_WORDS+=("$word")
      word=
      breaks=
    elif [[ $c == [=:] ]]; then
      # A run of break characters is a word of its own.
      [[ -n $word && -z $breaks ]] && { COMP_WORDS+=("$word"); word=; }
      word+=$c
      breaks=1
    else
      [[ -n $breaks ]] && { COMP_WORDS+=("$word"); word=; breaks=; }
      [[ $c == '\' ]] && escaped=1
      [[ $c == [\"\'] ]] && { quote=$c; opened=$((${#word} + 1)); }
      word+=$c
    fi
  done
  # The word at the cursor, empty after a blank.
  COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  if [[ -n $quote ]]; then
    text=${word:opened}
  elif [[ -n $breaks ]]; then
    text=
  else
    text=$word
  fi
}

failed=0
count=0
# check LINE EXPECTED [COMPOPT]
#   LINE      the command line up to the cursor
#   EXPECTED  the words offered, in any order, separated by blanks (a blank
#             inside a word is written "\ ", a backslash "\\")
#   COMPOPT   what the function must have asked of compopt ("" for nothing)
check() {
  local line=$1 want_opts=${3-} asked= prog got want text
  local -a expected
  read -a expected <<< "$2"
  COMP_LINE=$line
  COMP_POINT=${#line}
  split_line "$line"
  prog=${COMP_WORDS[0]}
  COMPREPLY=(x)
  "_$prog" "$prog" "$text" "${COMP_WORDS[COMP_CWORD - 1]}"
  # An empty word offered is not the same as none.
  got=$(for w in "${COMPREPLY[@]}"; do printf '[%s]\n' "$w"; done | LC_ALL=C sort)
  want=$(for w in "${expected[@]}"; do printf '[%s]\n' "$w"; done | LC_ALL=C sort)
  count=$((count + 1))
  if [[ $got != "$want" || $asked != "$want_opts" ]]; then
    printf 'FAIL: [%s]\n  words: %s\n  offered: %s compopt: [%s]\n  expected: %s compopt: [%s]\n' \
      "$line" "$(declare -p COMP_WORDS)" "${got//$'\n'/ }" "$asked" "${want//$'\n'/ }" "$want_opts"
    failed=$((failed + 1))
  fi
}

all_files="--tabs.c -dash.c a=b.c alpha.c alpha.h back\\\\slash.c beta.txt it's.c"
all_files+=' sub with\ space.c x:y.c'
ruvane_opts='-t --tabs -l --longlines= -c --color -a --all -v --verbose -f --filename -h --help --'
pelkin_opts='-w --width= -c --color -h --help --'

# ruvane: options, the attached limit, file names, the end of the options.
check 'ruvane -'                "$ruvane_opts"
check 'ruvane --'               '--tabs --longlines= --color --all --verbose --filename --help --'
check 'ruvane --lo'             '--longlines=' '-o nospace'
check 'ruvane --v'              '--verbose'
check 'ruvane -t'               '-t'
# The limit is attached: no space may follow -l or --longlines=.
check 'ruvane -l'               '-l' '-o nospace'
check 'ruvane --longlines'      '--longlines=' '-o nospace'
check 'ruvane --longlines='     ''
check 'ruvane --longlines=12'   ''
check 'ruvane --long=1'         ''
check 'ruvane -l80'             ''
check 'ruvane --nosuch'         ''
check 'ruvane '                 "$all_files" '-o filenames'
check 'ruvane -l '              "$all_files" '-o filenames'
check 'ruvane -l80 al'          'alpha.c alpha.h' '-o filenames'
check 'ruvane -v -f be'         'beta.txt' '-o filenames'
check 'ruvane --longlines=9 al' 'alpha.c alpha.h' '-o filenames'
check 'ruvane su'               'sub' '-o filenames'
check 'ruvane -- '              "$all_files" '-o filenames'
check 'ruvane -- -'             '-dash.c --tabs.c' '-o filenames'
check 'ruvane -- --t'           '--tabs.c' '-o filenames'
check 'ruvane a.c -- -v --t'    '--tabs.c' '-o filenames'
check 'ruvane --color --'       '--color --all --filename --help --longlines= --tabs --verbose --'
check 'ruvane a='               'b.c' '-o filenames'
check 'ruvane x:'               'y.c' '-o filenames'
check 'ruvane "with'            'with\ space.c' '-o filenames'
check 'ruvane with\ s'          'with\ space.c' '-o filenames'
# The word is taken unquoted, as bash's own file completion takes it: its
# backslash escapes and quotes, closed or left open, are not part of the
# name; readline replaces only what follows a quote left open.
check 'ruvane back\\s'          'back\\slash.c' '-o filenames'
check 'ruvane "back\\s'         'back\\slash.c' '-o filenames'
check "ruvane 'back\\s"          'back\\slash.c' '-o filenames'
check "ruvane it\\'"             "it's.c" '-o filenames'
check 'ruvane "it'"'"            "it's.c" '-o filenames'
check 'ruvane wi"th s'          'th\ space.c' '-o filenames'
check 'ruvane "a='              'a=b.c' '-o filenames'
check 'ruvane \-- -'            '-dash.c --tabs.c' '-o filenames'
check "ruvane '--' --t"         '--tabs.c' '-o filenames'
check 'ruvane "--ta'            '--tabs'

# pelkin: options, the width apart from or attached to its option, file
# names, the end of the options.
check 'pelkin -'                "$pelkin_opts"
check 'pelkin --w'              '--width=' '-o nospace'
check 'pelkin --c'              '--color'
check 'pelkin -w '              ''
check 'pelkin -w 1'             ''
check 'pelkin --width '         ''
check 'pelkin --wid '           ''
check 'pelkin --width='         ''
check 'pelkin --width=8'        ''
check 'pelkin -cw '             ''
check 'pelkin -c -w '           ''
check 'pelkin '                 "$all_files" '-o filenames'
check 'pelkin -w 8 al'          'alpha.c alpha.h' '-o filenames'
check 'pelkin -w8 al'           'alpha.c alpha.h' '-o filenames'
check 'pelkin --width 8 al'     'alpha.c alpha.h' '-o filenames'
check 'pelkin --width=8 al'     'alpha.c alpha.h' '-o filenames'
check 'pelkin --width= al'      'alpha.c alpha.h' '-o filenames'
check 'pelkin -cw8 al'          'alpha.c alpha.h' '-o filenames'
check 'pelkin -wc al'           'alpha.c alpha.h' '-o filenames'
check 'pelkin -wcw al'          'alpha.c alpha.h' '-o filenames'
check 'pelkin -c be'            'beta.txt' '-o filenames'
check 'pelkin -- -'             '-dash.c --tabs.c' '-o filenames'
check 'pelkin a.c -- -w '       "$all_files" '-o filenames'
check 'pelkin -w -- -'          "$pelkin_opts"
check 'pelkin --width -- --c'   '--color'
check 'pelkin a='               'b.c' '-o filenames'
check "pelkin 'with"            'with\ space.c' '-o filenames'
check 'pelkin with\ s'          'with\ space.c' '-o filenames'
check 'pelkin back\\s'          'back\\slash.c' '-o filenames'
check "pelkin 'back\\s"          'back\\slash.c' '-o filenames'
check 'pelkin -w 8 "it'"'"       "it's.c" '-o filenames'
check 'pelkin "-w" '            ''
check "pelkin '--width' "       ''
check 'pelkin -w "8" al'        'alpha.c alpha.h' '-o filenames'
check 'pelkin \-- -'            '-dash.c --tabs.c' '-o filenames'

# Both are registered for their programs.
for prog in ruvane pelkin; do
  count=$((count + 1))
  if [[ $(complete -p "$prog" 2>&1) != "complete -F _$prog $prog" ]]; then
    echo "FAIL: $prog is registered as: $(complete -p "$prog" 2>&1)"
    failed=$((failed + 1))
  fi
done

echo "$((count - failed)) of $count completion cases passed"

bash "$here/bash_typed.sh" "$src"
typed=$?
[[ $failed -eq 0 && ($typed -eq 0 || $typed -eq 77) ]]
