#!/bin/sh
# The README's quick start, run as it stands in a copy of the source tree's
# layout (examples/ and build/, the built programs), but for its cmake line,
# which the build of these tests has done: the patcher writes NODE1.bin, the
# diff names what changed, and interactive mode, without a terminal here,
# refuses with its usage.
# Usage: quick_start.sh SOURCE_DIR PROGRAM_DIR
set -eu
. "$(dirname "$0")/readme_lib.sh"
ln -s "$source_dir/examples" "$work/examples"
ln -s "$program_dir" "$work/build"
readme_block '^## Quick start' > "$work/block"
grep -q '^cmake ' "$work/block" || { echo "README.md: the quick start builds nothing"; exit 1; }
grep -v '^cmake ' "$work/block" > "$work/commands"
test -s "$work/commands" || { echo "README.md: no quick start found"; exit 1; }
cd "$work"
setsid -w sh commands > printed 2> screen < /dev/null || true
size=$(wc -c < try/NODE1.bin 2>/dev/null || echo none)
[ "$size" = 32768 ] || { echo "the quick start wrote no NODE1.bin of 32768 bytes ($size)"; cat screen; exit 1; }
grep -qx 'PA18 Frack: 3 -> 7' printed || { echo "the diff did not show what changed:"; cat printed; exit 1; }
grep -q '^usage: parmpatch-i ' screen ||
  { echo "interactive mode without a terminal did not refuse:"; cat screen; exit 1; }
echo "the quick start runs as the README shows it"
