#!/usr/bin/env bash
# Checks every manual page in DOCS_DIR as man shows it on an 80-column
# terminal: man (groff) gives no warning, mandoc -Tlint finds nothing, and no
# rendered line is wider than 80 columns. Exits 77 (skipped) without man-db
# or mandoc.
#
# usage: manpages_test.sh DOCS_DIR
set -u
docs=$1
for tool in man mandoc; do
  if ! command -v $tool > /dev/null; then
    echo "$tool is not installed: skipped"
    exit 77
  fi
done

# Rendered as a user would read it, in characters, not bytes.
export LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
unset MANOPT MAN_KEEP_FORMATTING

failed=0
count=0
for page in "$docs"/*.[1-8]; do
  count=$((count + 1))
  name=${page##*/}
  warnings=$(timeout -k 5 60 man --warnings -l "$page" 2>&1 > /dev/null)
  if [ -n "$warnings" ]; then
    printf 'FAIL: %s: man --warnings:\n%s\n' "$name" "$warnings"
    failed=1
  fi
  wide=$(timeout -k 5 60 man -l "$page" 2> /dev/null | grep -nE '.{81,}')
  if [ -n "$wide" ]; then
    printf 'FAIL: %s: wider than 80 columns at MANWIDTH=80:\n%s\n' "$name" "$wide"
    failed=1
  fi
  lint=$(timeout -k 5 60 mandoc -Tlint -Wall "$page" 2>&1)
  if [ $? -ne 0 ] || [ -n "$lint" ]; then
    printf 'FAIL: %s: mandoc -Tlint:\n%s\n' "$name" "$lint"
    failed=1
  fi
done
if [ $count -eq 0 ]; then
  echo "FAIL: no manual pages in $docs"
  exit 1
fi
[ $failed -eq 0 ] && echo "$count manual pages render cleanly within 80 columns"
exit $failed
