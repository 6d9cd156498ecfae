#!/usr/bin/env bash
# ruvane's hook for the pre-commit framework, started for real: commits in
# scratch git repositories whose .pre-commit-config.yaml uses the hook
# definition of this checkout (.pre-commit-hooks.yaml), committed into a
# scratch hook repository and named by its path, so nothing is fetched; the
# configurations shown in docs/pre-commit.md are run the same way, and the
# `rev` they name must be a commit of this repository that has the hooks. The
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

# A configuration with one hook of the scratch hook repository, written to
# $work/NAME.yaml.
# usage: config NAME ID [ARGS]    (ARGS: the hook's `args` as a YAML flow list)
config() {
  {
    echo "repos:"
    echo "  - repo: $work/hooks"
    echo "    rev: $rev"
    echo "    hooks:"
    echo "      - id: $2"
    if [ -n "${3-}" ]; then
      echo "        args: $3"
    fi
  } > "$work/$1.yaml"
}

# The ```yaml blocks of the page's section "ruvane as a pre-commit hook" (up
# to the next heading of its level or above), each written to a file of its
# own ($work/readme1.yaml, ...) with the hook repository's URL and rev
# replaced by the scratch one's: what a user copies from there is what is
# tested here.
page=docs/pre-commit.md
readme=$(awk -v dir="$work" -v hooks="$work/hooks" -v rev="$rev" '
  fence == "" && /^#+ / {
    level = index($0, " ") - 1
    if ($0 ~ /^#+ ruvane as a pre-commit hook/) { sec = level; next }
    if (sec && level <= sec) sec = 0
  }
  !sec { next }
  fence == "yaml" && /^```/ { close(out); fence = ""; next }
  fence == "yaml" {
    if ($0 ~ /^ *- repo: / && $0 !~ /repo: local *$/) sub(/repo: .*/, "repo: " hooks)
    else if ($0 ~ /^ *rev: /) sub(/rev: .*/, "rev: " rev)
    print > out
    next
  }
  fence != "" && /^```/ { fence = ""; next }
  fence == "" && /^```yaml/ {
    out = dir "/readme" ++n ".yaml"
    print "readme" n
    fence = "yaml"
    next
  }
  fence == "" && /^```/ { fence = "other" }
' "$src/$page")
if [ -z "$readme" ]; then
  echo "$page: no \`\`\`yaml block in the section \"ruvane as a pre-commit hook\""
  exit 1
fi

fail=0
n=0
# The `rev` a user copies from the page must exist and carry the hooks (where
# the sources are a full git clone; a shallow one or a copy cannot tell).
if [ "$(git -C "$src" rev-parse --is-shallow-repository 2> /dev/null)" = false ]; then
  for r in $(sed -n 's/^ *rev: *\([^ #]*\).*/\1/p' "$src/$page" | sort -u); do
    if ! git -C "$src" cat-file -e "$r:.pre-commit-hooks.yaml" 2> /dev/null; then
      echo "$page: rev $r is not a commit of this repository with .pre-commit-hooks.yaml"
      fail=1
    fi
  done
fi
# One commit attempt in a fresh repository.
# usage: attempt NAME CONFIG EXPECT FILES CONTENT [PATTERN ...]
#   CONFIG   the NAME of the configuration ($work/NAME.yaml) to use
#   EXPECT   pass or refuse
#   FILES    the files to commit, split at blanks: the first holds CONTENT
#            (a printf format), any others a clean line
#   PATTERN  fixed strings the commit's output must hold
attempt() {
  local name=$1 cfg=$2 expect=$3 files=$4 content=$5
  shift 5
  n=$((n + 1))
  local repo=$work/project$n
  git init -q "$repo"
  cp "$work/$cfg.yaml" "$repo/.pre-commit-config.yaml"
  (
    cd "$repo" || exit 1
    git add .pre-commit-config.yaml
    git commit -q --no-verify -m config
    pre-commit install > /dev/null
    local f first=1
    for f in $files; do
      if [ $first = 1 ]; then
        # shellcheck disable=SC2059
        printf "$content" > "$f"
        first=0
      else
        printf 'int x;\n' > "$f"
      fi
      git add -- "$f"
    done
  ) || { echo "$name: could not set up the repository"; fail=1; return; }
  local out status commits
  out=$(cd "$repo" && git commit -m "add $files" 2>&1)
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

config plain ruvane
config l120 ruvane '[-l120, --]'
config l90 ruvane '[-l90, --]'
config tabs ruvane '[-t, --]'
config bogus ruvane '[--bogus, --]'
config only-tabs ruvane-tabs
config tabs-args ruvane-tabs '[-l90]'

attempt "clean file" plain pass clean.c 'int main(void)\n{\n    return 0;\n}\n' \
  "ruvane (TABs and long lines)" "Passed"
attempt "a TAB" plain refuse tab.c "int x;\n${tab}int y;\n" \
  "tab.c:" "#  2: (tabs: 1)" "- exit code: 1" "Number of tabs in the file is 1."
attempt "a long line" plain refuse long.c "int x;\n\n/* $long */\n" \
  "long.c:" "#  3: (106)" "- exit code: 2" "Longest line is 3 at 106 chars."
attempt "both" plain refuse both.c "${tab}/* $long */\n" "both.c:" "- exit code: 3"
attempt "a limit in args" l120 pass long.c "int x;\n\n/* $long */\n" "Passed"
attempt "a limit in args, a longer line" l90 refuse long.c "/* $long */\n" \
  "#  1: (106)" "- exit code: 2" "1 line longer than 90."
attempt "TABs only" tabs pass long.c "/* $long */\n" "Passed"
attempt "TABs only, a TAB" tabs refuse tab.c "${tab}x\n" "#  1: (tabs: 1)" "- exit code: 1"
attempt "a binary file is left alone" plain pass blob.bin "${tab}\0${long}\n" \
  "(no files to check)Skipped"
attempt "a bad option" bogus refuse clean.c 'int x;\n' "Unknown option" "- exit code: 5"
attempt "ruvane-tabs, a long line" only-tabs pass long.c "/* $long */\n" \
  "ruvane (TABs)" "Passed"
attempt "ruvane-tabs, a TAB" only-tabs refuse tab.c "${tab}x\n" \
  "#  1: (tabs: 1)" "- exit code: 1"
# Its `--` comes before any args, so they are file names that are not there.
attempt "ruvane-tabs with args" tabs-args refuse clean.c 'int x;\n' \
  "Can't open -l90 for read." "- exit code: 4"

# Staged files named like options: ruvane must check each as a file, under
# every configuration docs/pre-commit.md shows (the first is the hook's
# default).
# Each such name beside a TAB still has the TAB named; all of them clean pass,
# so none is taken as an option that turns a check off, prints the usage or
# is unknown.
k=0
for cfg in $readme; do
  k=$((k + 1))
  for name in -lx.txt --help -x.c; do
    attempt "$page configuration $k, a TAB beside $name" "$cfg" refuse "tab.c $name" \
      "${tab}x\n" "tab.c:" "#  1: (tabs: 1)" "Number of tabs in the file is 1."
  done
  attempt "$page configuration $k, only names like options" "$cfg" pass \
    "-lx.txt --help -x.c" 'int x;\n' "Passed"
done

if [ $fail -eq 0 ]; then
  echo "$n commit attempts as expected, under $k configurations of $page among others"
fi
exit $fail
