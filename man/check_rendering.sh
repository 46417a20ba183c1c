#!/bin/sh
# Renders each manual page given as an argument as a reader's man would, and
# with every warning of groff turned on; any warning fails.
#   man/check_rendering.sh PAGE...
set -u
failed=0
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT
for page in "$@"; do
  if [ ! -s "$page" ]; then
    echo "$page: missing or empty" >&2
    failed=1
    continue
  fi
  for width in 80 60; do
    MANWIDTH=$width LC_ALL=C.UTF-8 man --warnings=w -E UTF-8 -l "$page" >/dev/null 2>"$warnings"
    if [ -s "$warnings" ]; then
      echo "$page, man at $width columns:" >&2
      cat "$warnings" >&2
      failed=1
    fi
  done
  groff -ww -z -t -man -Tutf8 "$page" 2>"$warnings"
  if [ -s "$warnings" ]; then
    echo "$page, groff -ww:" >&2
    cat "$warnings" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "$# pages render without a warning"
exit "$failed"
