#!/bin/sh
# A statically linked program needs no library at run time: it names no
# program interpreter, and in a root directory that holds nothing but the
# program, the image and the example patch control file it patches the image
# exactly as it does on this machine.
#   tests/packaging/static_program.sh PROGRAM EXAMPLES_DIR
# Exit 77 (skipped) where no empty root can be entered (not root, and no user
# namespace).
set -eu
program=$1
examples=$2
case $(basename "$program") in
  parmpatch-i) release=I ;;
  parmpatch-e) release=E ;;
  *) echo "unknown program $program" >&2; exit 2 ;;
esac

if LC_ALL=C readelf -l "$program" | grep -q 'program interpreter'; then
  echo "$program names a program interpreter: it is not linked statically" >&2
  LC_ALL=C readelf -l "$program" | grep 'program interpreter' >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/root" "$work/here"
for directory in "$work/root" "$work/here"; do
  cp "$examples/KX122$release.BIN" "$examples/NODE122$release.TXT" "$directory/"
done
cp "$program" "$work/root/program"

if [ "$(id -u)" -eq 0 ]; then
  enter="chroot"
elif unshare -r true 2>/dev/null; then
  enter="unshare -r chroot"
else
  echo "no way to enter an empty root here (not root, no user namespace): skipped"
  exit 77
fi

status=0
(cd "$work/root" && $enter "$work/root" /program "NODE122$release.TXT" OUT \
  </dev/null >"$work/screen" 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  echo "in an empty root the program ended with exit code $status:" >&2
  cat "$work/screen" >&2
  exit 1
fi
(cd "$work/here" && "$program" "NODE122$release.TXT" OUT </dev/null >/dev/null 2>&1)
if ! cmp "$work/root/OUT.bin" "$work/here/OUT.bin"; then
  echo "the image written in the empty root differs from the one written here" >&2
  exit 1
fi
size=$(wc -c <"$work/root/OUT.bin")
[ "$size" -eq 32768 ] || { echo "OUT.bin has $size bytes" >&2; exit 1; }
echo "$program: no program interpreter; in an empty root it wrote the same 32768-byte image"
