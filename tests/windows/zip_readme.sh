#!/bin/sh
# The Windows zip's README.txt: Windows line ends, and its example run under
# Wine's cmd.exe as it stands, in the unpacked zip, printing what it shows;
# the programs' --help pointing to README.txt beside them, not to man.
# Usage: zip_readme.sh ZIP WINE
set -eu
zip=$1
wine=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$zip" -d "$work"
folder=$(find "$work" -mindepth 1 -maxdepth 1 -type d)
readme=$folder/README.txt
test -s "$readme" || { echo "the zip holds no README.txt"; exit 1; }
if grep -qv "$(printf '\r')\$" "$readme"; then
  echo "README.txt has lines without a CR LF line end"
  exit 1
fi
# After "Try it on the examples": the first indented block is typed, the
# second is what it prints.
tr -d '\r' <"$readme" | awk -v work="$work" '
  /^Try it on the examples/ { inside = 1; next }
  !inside { next }
  /^    / { sub(/^    /, ""); print > (work "/" (block == 0 ? "typed" : "shown")); in_block = 1; next }
  in_block { in_block = 0; if (++block == 2) exit }
'
test -s "$work/typed" && test -s "$work/shown" || { echo "README.txt: no example found"; exit 1; }
{ printf '@echo off\r\n'; sed 's/$/\r/' "$work/typed"; } >"$folder/try.cmd"
status=0
(cd "$folder" && "$wine" cmd /c try.cmd >"$work/printed" 2>"$work/errors" </dev/null) || status=$?
tr -d '\r' <"$work/printed" >"$work/printed.lf"
if [ "$status" != 0 ] || ! diff -u "$work/shown" "$work/printed.lf"; then
  echo "README.txt's example printed other lines (exit $status); on standard error:"
  cat "$work/errors"
  exit 1
fi
size=$(wc -c <"$folder/examples/NODE1.bin")
[ "$size" = 32768 ] || { echo "the example wrote NODE1.bin of $size bytes"; exit 1; }
# --help: the last line says where to read more, beside the program.
for program in parmpatch-i parmpatch-e parmpatch parmdump; do
  help=$(cd "$folder" && "$wine" "$program.exe" --help </dev/null | tr -d '\r')
  last=$(printf '%s\n' "$help" | tail -n 1)
  case $last in
    *README.txt*"$program.exe"*) ;;
    *) echo "$program.exe --help ends with \"$last\""; exit 1 ;;
  esac
  if printf '%s\n' "$help" | grep -q 'man \|Linux'; then
    echo "$program.exe --help speaks of man or Linux:"
    printf '%s\n' "$help" | grep 'man \|Linux'
    exit 1
  fi
done
echo "README.txt: CR LF, its example prints what it shows; --help points to it"
