# What the tests of the README's examples share, sourced by each after
# "set -eu": the source tree and the built programs from its arguments, a
# work directory removed on every way out, and a code block of the README.
source_dir=$1
program_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# readme_block PATTERN: the lines of the first code block after the first
# line of README.md that matches PATTERN (an awk regular expression).
readme_block() {
  awk -v start="$1" '$0 ~ start { found = 1 } found && /^```/ { if (inside) exit; inside = 1; next }
       inside' "$source_dir/README.md"
}
