#!/bin/sh
# One version everywhere: the package's (the first entry of debian/changelog)
# is what each program's --version says, the newest release that NEWS names,
# and the version in the README's package file names.
# Usage: one_version.sh SOURCE_DIR PROGRAM_DIR
set -eu
source_dir=$1
program_dir=$2
version=$(sed -n '1s/^parmpatch (\([^)]*\)).*/\1/p' "$source_dir/debian/changelog")
test -n "$version" || { echo "debian/changelog names no version"; exit 1; }
failed=0
for program in parmpatch-i parmpatch-e parmpatch parmdump; do
  first=$("$program_dir/$program" --version </dev/null | head -n 1)
  [ "$first" = "$program (parmpatch) $version" ] ||
    { echo "$program --version says \"$first\", the package is $version"; failed=1; }
done
newest=$(sed -n 's/^parmpatch \([0-9][^ ]*\) (.*/\1/p' "$source_dir/NEWS" | head -n 1)
[ "$newest" = "$version" ] || { echo "NEWS names $newest first, the package is $version"; failed=1; }
others=$(grep -o 'parmpatch_[^_]*_amd64\.deb' "$source_dir/README.md" | grep -v "_${version}_" || true)
[ -z "$others" ] || { echo "the README names other packages: $others"; failed=1; }
grep -q "parmpatch_${version}_amd64\.deb" "$source_dir/README.md" ||
  { echo "the README names no package file of $version"; failed=1; }
[ "$failed" = 0 ] && echo "every program, NEWS and the README say $version"
exit "$failed"
