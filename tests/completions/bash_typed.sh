#!/usr/bin/env bash
# Types command lines into a real interactive bash, as a user would, and
# presses Tab: readline itself then splits the line, calls the completion
# function, and quotes and inserts what it offers.  Each case checks the line
# that results.  The bash runs under tmux, on a server of its own, in a
# folder whose names hold a backslash, a quote and a blank.  Exits 77
# (skipped) where tmux is not installed.
#
# usage: bash_typed.sh SOURCE_DIR
set -u
src=$(cd "$1" && pwd) || exit 1
if ! command -v tmux > /dev/null; then
  echo "tmux is not installed: the typed cases skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/completions-typed.XXXXXX") || exit 1
tmx() { tmux -S "$work/tmux" -f /dev/null "$@"; }
# The server goes with the test, however it ends; and each shell under it
# ends by itself within 30 seconds, taking the server with it, should the test
# be killed before it could stop them.
trap 'tmx kill-server 2> /dev/null; rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
mkdir "$work/files" "$work/home"
touch "$work/files/"{'back\slash.c','with space.c',"it's.c",--tabs.c}

# Nothing of the user's or the system's set-up takes part: no rc file but
# this one, no inputrc, no history file.
cat > "$work/rc" << EOF
PS1='typed\$ '
source $(printf %q "$src/ruvane/completions/ruvane.bash")
source $(printf %q "$src/pelkin/completions/pelkin.bash")
EOF
: > "$work/inputrc"
# The shell stays in the terminal's foreground (--foreground), where an
# interactive bash must be, and ignores SIGTERM: it is killed.
shell=(env -i HOME="$work/home" TERM=screen PATH="$PATH" INPUTRC="$work/inputrc"
       HISTFILE=/dev/null timeout --foreground -s KILL 30
       "$BASH" --noprofile --rcfile "$work/rc" -i)
unset TMUX

# The line that starts with the prompt, without the blanks after it.
line_of() { tmx capture-pane -p -t "$1" | sed -n '/^typed\$/{s/ *$//;p;q;}'; }

# Waits, for at most $2 seconds, until the line of session $1 reads $3.  The
# last line seen is in $seen.
await() {
  local end=$((SECONDS + $2))
  while :; do
    seen=$(line_of "$1")
    [[ $seen == "$3" ]] && return 0
    ((SECONDS < end)) || return 1
    sleep 0.1
  done
}

failed=0
count=0
# check TYPED EXPECTED: types TYPED at a fresh prompt, presses Tab, and
# expects the line to read EXPECTED.
check() {
  local s=case$count seen
  count=$((count + 1))
  tmx new-session -d -s "$s" -x 200 -y 10 -c "$work/files" "${shell[@]}"
  if ! await "$s" 10 'typed$'; then
    echo "FAIL: [$1]: no prompt; the pane shows:"
    tmx capture-pane -p -t "$s"
    failed=$((failed + 1))
  else
    tmx send-keys -t "$s" -l -- "$1"
    tmx send-keys -t "$s" Tab
    if ! await "$s" 5 "typed\$ $2"; then
      printf 'FAIL: [%s] + Tab\n  got:      [%s]\n  expected: [typed$ %s]\n' "$1" "$seen" "$2"
      failed=$((failed + 1))
    fi
  fi
  tmx kill-session -t "$s" 2> /dev/null
}

# typed                   the line after Tab
check 'ruvane back\\s'      'ruvane back\\slash.c'
check 'pelkin back\\s'      'pelkin back\\slash.c'
check 'ruvane "back\\s'     'ruvane "back\\slash.c"'
check "pelkin 'back\\s"     "pelkin 'back\\slash.c'"
check 'ruvane with\ s'      'ruvane with\ space.c'
check 'pelkin -w 8 "with'   'pelkin -w 8 "with space.c"'
check "ruvane it\\'"        "ruvane it\\'s.c"
check 'ruvane \-- --t'      'ruvane \-- --tabs.c'
check "pelkin '--' --t"     "pelkin '--' --tabs.c"

echo "$((count - failed)) of $count typed completion cases passed"
[[ $failed -eq 0 ]]
