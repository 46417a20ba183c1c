#!/usr/bin/env bash
# The benchmark: what a run of parmpatch-i costs against what a user would run
# instead. One command runs all of it and prints the figures as Markdown, for
# docs/performance.md:
#   bench/run.sh [ROUNDS_ONE_PAIR [ROUNDS_127_PAIRS]]     (default 400 and 100)
#
# - Time: parmpatch-i applying the example patch control file to the example
#   image, once (one pair) and 127 times in one run (127 pairs), against the
#   same number of durable copies of the image (bench/durable_copy.cpp: the
#   least that the saving guarantee costs) and against cp. The commands run in
#   turn, round after round (bench/alternate.cpp), and each one's median wall
#   time is reported. Both builds run: the default static one and one linked
#   against the shared libraries (-DPARMPATCH_STATIC=OFF).
# - Memory: bench/hostile_memory.sh, the peak resident set size of
#   parmpatch-i against cp on 100 MB patch files and a 1 GB image.
#
# The outputs are written into a temporary directory under ${TMPDIR:-/tmp}
# (the file system is named in the output: on tmpfs an fsync costs nothing).
# Not a test and not part of CI: the figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds_one=${1:-400}
rounds_many=${2:-100}
source scripts/lib/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}" time

static_build=$root/build-bench
shared_build=$root/build-bench-shared
echo "building (static: $static_build, shared libraries: $shared_build) ..." >&2
cmake -S . -B "$static_build" -G Ninja -DPARMPATCH_TESTS=OFF -DPARMPATCH_STATIC=ON >/dev/null
cmake --build "$static_build" --target parmpatch-i make-example-images >/dev/null
cmake -S . -B "$shared_build" -G Ninja -DPARMPATCH_TESTS=OFF -DPARMPATCH_STATIC=OFF >/dev/null
cmake --build "$shared_build" --target parmpatch-i >/dev/null
tools=$static_build/bench-tools
mkdir -p "$tools"
c++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -o "$tools/alternate" bench/alternate.cpp
# Linked statically like the program, so that it pays no more than the copy.
c++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static-pie -o "$tools/durable-copy" \
  bench/durable_copy.cpp

work=$(mktemp -d "${TMPDIR:-/tmp}/parmpatch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp examples/KX122I.BIN examples/NODE122I.TXT "$work/"
cd "$work"

pairs=()
copies=()
for n in $(seq 127); do
  pairs+=(NODE122I.TXT "O$n")
  copies+=("D$n.bin")
done
cat >cp-127 <<'EOF'
#!/bin/sh
for n in $(seq 127); do cp KX122I.BIN "C$n.bin"; done
EOF
chmod +x cp-127

# name -> median in microseconds
declare -A median
measure() {  # rounds, warmup, then the commands for alternate
  local name value rest
  while read -r name value rest; do
    median[$1:$name]=$value
  done < <("$tools/alternate" "$@")
}
echo "timing one pair ($rounds_one rounds) ..." >&2
measure "$rounds_one" 20 \
  -- static "$static_build/parmpatch-i" NODE122I.TXT OUT \
  -- shared "$shared_build/parmpatch-i" NODE122I.TXT OUT \
  -- durable "$tools/durable-copy" KX122I.BIN DURABLE.bin \
  -- cp /bin/cp KX122I.BIN CP.bin
echo "timing 127 pairs ($rounds_many rounds) ..." >&2
measure "$rounds_many" 3 \
  -- static "$static_build/parmpatch-i" "${pairs[@]}" \
  -- shared "$shared_build/parmpatch-i" "${pairs[@]}" \
  -- durable "$tools/durable-copy" KX122I.BIN "${copies[@]}" \
  -- cp "$work/cp-127"

ms() { awk -v v="$1" 'BEGIN { printf "%.2f", v / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() {  # rounds, what, key, what the cp column compares with
  local r=$1 what=$2 key=$3
  printf '| %s | %s | %s | %s |\n' "$what" "$(ms "${median[$r:$key]}")" \
    "$(ratio "${median[$r:$key]}" "${median[$r:durable]}")" \
    "$(ratio "${median[$r:$key]}" "${median[$r:cp]}")"
}

echo "## Time"
echo
echo "Median wall time of $rounds_one alternating rounds (one pair) and $rounds_many rounds (127 pairs),"
echo "outputs on $(df --output=fstype "$work" | tail -n 1), $(nproc) cores, Linux $(uname -r)."
echo
echo "| one pair: command | median ms | / durable copy | / cp |"
echo "|---|---|---|---|"
row "$rounds_one" "parmpatch-i NODE122I.TXT OUT (static, the default)" static
row "$rounds_one" "parmpatch-i NODE122I.TXT OUT (shared libraries)" shared
row "$rounds_one" "durable-copy KX122I.BIN DURABLE.bin" durable
row "$rounds_one" "cp KX122I.BIN CP.bin" cp
echo
echo "| 127 pairs in one run: command | median ms | / 127 durable copies | / 127 cp runs |"
echo "|---|---|---|---|"
row "$rounds_many" "parmpatch-i with 127 pairs (static, the default)" static
row "$rounds_many" "parmpatch-i with 127 pairs (shared libraries)" shared
row "$rounds_many" "durable-copy KX122I.BIN D1.bin ... D127.bin" durable
row "$rounds_many" "127 cp runs from a shell loop" cp
echo
echo "## Memory"
echo
echo "Peak resident set size (\`/usr/bin/time -v\`) of the static parmpatch-i, and of cp copying the"
echo "file that the case reads:"
echo
"$root/bench/hostile_memory.sh" "$static_build"
