#!/bin/sh
# The README's worked example, run as it stands (its "$ " lines, under the
# usual umask 022) with the built programs: its output is the one the README
# shows, and the file that parmdump --password writes is readable by its
# owner alone.
# Usage: worked_example.sh SOURCE_DIR PROGRAM_DIR
set -eu
. "$(dirname "$0")/readme_lib.sh"
ln -s "$source_dir/examples" "$work/examples"

# The code block after "A worked example": commands after "$ ", the rest is
# what they print.
readme_block '^A worked example' > "$work/block"
grep '^\$ ' "$work/block" | sed 's/^\$ //' > "$work/commands"
grep -v '^\$ ' "$work/block" > "$work/expected" || true
test -s "$work/commands" || { echo "no worked example found in README.md"; exit 1; }

cd "$work"
umask 022
# Without a controlling terminal the patcher's screen goes to standard error,
# which the README leaves out; parmdump --diff ends with 1 when the images
# differ, so the commands' own output is what is compared.
PATH="$program_dir:$PATH" setsid -w sh "$work/commands" > "$work/printed" 2> "$work/screen" || true
if ! diff -u "$work/expected" "$work/printed"; then
  echo "the worked example printed other lines; on standard error:"
  cat "$work/screen"
  exit 1
fi
mode=$(stat -c %a node.txt)
if [ "$mode" != 600 ]; then
  echo "node.txt holds the password but has mode $mode, not 600"
  exit 1
fi
