#!/usr/bin/env bash
# ruvane's hook for the pre-commit framework, started for real: commits in
# scratch git repositories whose .pre-commit-config.yaml uses the hook
# definition of this checkout (.pre-commit-hooks.yaml), committed into a
# scratch hook repository and named by its path, so nothing is fetched. The
# ruvane just built comes first on PATH, since the hook runs the installed
# program.
#
# usage: hook_test.sh SOURCE_DIR RUVANE
# Exits 77 (skipped) when pre-commit or git is missing.
set -u
src=$1
ruvane=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
for tool in pre-commit git; do
  if ! command -v "$tool" > /dev/null; then
    echo "$tool is not installed: skipped"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/hooktest.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
# Nothing of the user's own set-up may take part: a home, a cache and a git
# identity of the test's own.
export HOME=$work/home PRE_COMMIT_HOME=$work/cache XDG_CACHE_HOME=$work/xdg
export GIT_CONFIG_NOSYSTEM=1 GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.org
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.org
unset GIT_DIR GIT_WORK_TREE GIT_INDEX_FILE
mkdir -p "$HOME" "$work/bin"
ln -s "$ruvane" "$work/bin/ruvane"
export PATH=$work/bin:$PATH

git init -q "$work/hooks"
cp "$src/.pre-commit-hooks.yaml" "$work/hooks/"
git -C "$work/hooks" add .pre-commit-hooks.yaml
git -C "$work/hooks" commit -q -m hooks
rev=$(git -C "$work/hooks" rev-parse HEAD)

tab=$(printf '\t')
long=$(printf 'x%.0s' $(seq 100))   # a line of 100 bytes

fail=0
n=0
# One commit attempt in a fresh repository.
# usage: attempt NAME ARGS EXPECT FILE CONTENT [PATTERN ...]
#   ARGS     the hook's `args` as a YAML flow list ("" for none)
#   EXPECT   pass or refuse
#   CONTENT  printf format of the file to commit
#   PATTERN  fixed strings the commit's output must hold
attempt() {
  local name=$1 args=$2 expect=$3 file=$4 content=$5
  shift 5
  n=$((n + 1))
  local repo=$work/project$n
  git init -q "$repo"
  {
    echo "repos:"
    echo "  - repo: $work/hooks"
    echo "    rev: $rev"
    echo "    hooks:"
    echo "      - id: ruvane"
    if [ -n "$args" ]; then
      echo "        args: $args"
    fi
  } > "$repo/.pre-commit-config.yaml"
  (
    cd "$repo" || exit 1
    git add .pre-commit-config.yaml
    git commit -q --no-verify -m config
    pre-commit install > /dev/null
    # shellcheck disable=SC2059
    printf "$content" > "$file"
    git add "$file"
  ) || { echo "$name: could not set up the repository"; fail=1; return; }
  local out status commits
  out=$(cd "$repo" && git commit -m "add $file" 2>&1)
  status=$?
  commits=$(git -C "$repo" rev-list --count HEAD)
  if [ "$expect" = pass ] && { [ $status -ne 0 ] || [ "$commits" -ne 2 ]; }; then
    echo "$name: the commit was refused (status $status):"
    echo "$out"
    fail=1
  elif [ "$expect" = refuse ] && { [ $status -eq 0 ] || [ "$commits" -ne 1 ]; }; then
    echo "$name: the commit went through:"
    echo "$out"
    fail=1
  fi
  local p
  for p in "$@"; do
    if ! grep -qF -- "$p" <<< "$out"; then
      echo "$name: the output lacks \"$p\":"
      echo "$out"
      fail=1
    fi
  done
}

attempt "clean file" "" pass clean.c 'int main(void)\n{\n    return 0;\n}\n' \
  "ruvane (TABs and long lines)" "Passed"
attempt "a TAB" "" refuse tab.c "int x;\n${tab}int y;\n" \
  "tab.c:" "#  2: (tabs: 1)" "- exit code: 1" "Number of tabs in the file is 1."
attempt "a long line" "" refuse long.c "int x;\n\n/* $long */\n" \
  "long.c:" "#  3: (106)" "- exit code: 2" "Longest line is 3 at 106 chars."
attempt "both" "" refuse both.c "${tab}/* $long */\n" "both.c:" "- exit code: 3"
attempt "a limit in args" "[-l120]" pass long.c "int x;\n\n/* $long */\n" "Passed"
attempt "a limit in args, a longer line" "[-l90]" refuse long.c "/* $long */\n" \
  "#  1: (106)" "- exit code: 2" "1 line longer than 90."
attempt "TABs only" "[-t]" pass long.c "/* $long */\n" "Passed"
attempt "TABs only, a TAB" "[-t]" refuse tab.c "${tab}x\n" "#  1: (tabs: 1)" "- exit code: 1"
attempt "a binary file is left alone" "" pass blob.bin "${tab}\0${long}\n" \
  "(no files to check)Skipped"
attempt "a bad option" "[--bogus]" refuse clean.c 'int x;\n' "Unknown option" "- exit code: 5"

if [ $fail -eq 0 ]; then
  echo "$n commit attempts as expected"
fi
exit $fail
