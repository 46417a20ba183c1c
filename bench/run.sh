#!/usr/bin/env bash
# The benchmark: what a run of parmpatch-i costs against what a user would run
# instead. One command runs all of it and prints the figures as Markdown, for
# docs/performance.md:
#   bench/run.sh [ROUNDS_ONE_PAIR [ROUNDS_127_PAIRS [ROUNDS_CASES]]]
#                                                    (default 400, 100 and 40)
#
# - Time: parmpatch-i applying the example patch control file to the example
#   image, once (one pair) and 127 times in one run (127 pairs), against the
#   same number of durable copies of the image (bench/durable_copy.cpp: the
#   least that the saving guarantee costs) and against cp. The commands run in
#   turn, round after round (bench/alternate.cpp), and each one's median wall
#   time is reported. Both builds run: the default static one and one linked
#   against the shared libraries (-DPARMPATCH_STATIC=OFF).
# - Further cases against the floor (bench/floor.c: the inputs' bytes read and
#   the output saved the durable way) or wc -l: 127 new outputs in a
#   directory of 10,000 files, apply with one and with 1,000 patch files, a
#   100 MB patch file, and the start of parmpatch against the patcher's.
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
cmake --build "$static_build" --target parmpatch-i parmpatch make-example-images >/dev/null
cmake -S . -B "$shared_build" -G Ninja -DPARMPATCH_TESTS=OFF -DPARMPATCH_STATIC=OFF >/dev/null
cmake --build "$shared_build" --target parmpatch-i >/dev/null
tools=$static_build/bench-tools
mkdir -p "$tools"
c++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -o "$tools/alternate" bench/alternate.cpp
# Linked statically like the program, so that it pays no more than the copy.
c++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static-pie -o "$tools/durable-copy" \
  bench/durable_copy.cpp
cc -O2 -Wall -Wextra -Wpedantic -Werror -static-pie -o "$tools/floor" bench/floor.c

work=$(mktemp -d "${TMPDIR:-/tmp}/parmpatch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Every timed program runs from a copy, as an installation copies it: a
# file fresh from the linker seems to be held by the page cache in small pieces:
# the same bytes start 5 to 20 % slower than when copied (the more, the
# larger the program).
bin=$work/bin
mkdir "$bin"
cp "$static_build/parmpatch-i" "$static_build/parmpatch" "$tools/durable-copy" "$tools/floor" "$bin/"
cp "$shared_build/parmpatch-i" "$bin/parmpatch-i-shared"
cp examples/KX122I.BIN examples/NODE122I.TXT "$work/"
cd "$work"

# Outputs that exist after the first round, and (@N: alternate's run number)
# new ones in every run.
pairs=()
copies=()
new_outputs=()
new_copies=()
for n in $(seq 127); do
  pairs+=(NODE122I.TXT "O$n")
  copies+=("D$n.bin")
  new_outputs+=(NODE122I.TXT "R@NK$n.BIN")
  new_copies+=("D@NK$n.BIN")
done
cat >cp-127 <<'EOF'
#!/bin/sh
for n in $(seq 127); do cp KX122I.BIN "C$n.bin"; done
EOF
chmod +x cp-127

# name -> median, minimum and maximum in microseconds
declare -A median minimum maximum
note() {  # rounds; reads alternate's lines: name, median, quartiles, minimum, maximum
  local name value q1 q3 low high
  while read -r name value q1 q3 low high; do
    median[$1:$name]=$value
    minimum[$1:$name]=$low
    maximum[$1:$name]=$high
  done
}
measure() {  # rounds, warmup, then the commands for alternate
  note "$1" < <("$tools/alternate" "$@")
}
echo "timing one pair ($rounds_one rounds) ..." >&2
measure "$rounds_one" 20 \
  -- static "$bin/parmpatch-i" NODE122I.TXT OUT \
  -- shared "$bin/parmpatch-i-shared" NODE122I.TXT OUT \
  -- durable "$bin/durable-copy" KX122I.BIN DURABLE.bin \
  -- cp /bin/cp KX122I.BIN CP.bin
echo "timing 127 pairs ($rounds_many rounds) ..." >&2
measure "$rounds_many" 3 \
  -- static "$bin/parmpatch-i" "${pairs[@]}" \
  -- shared "$bin/parmpatch-i-shared" "${pairs[@]}" \
  -- durable "$bin/durable-copy" KX122I.BIN "${copies[@]}" \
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

# The cases beside the floor (bench/floor.c: the inputs' bytes read, the
# output saved the durable way), each as a ratio of medians, and of the
# minima and maxima.
rounds_cases=${3:-40}
case_row() {  # rounds, what, key, floor key
  local r=$1
  printf '| %s | %s | %s | %s (%s, %s) |\n' "$2" "$(ms "${median[$r:$3]}")" \
    "$(ms "${median[$r:$4]}")" "$(ratio "${median[$r:$3]}" "${median[$r:$4]}")" \
    "$(ratio "${minimum[$r:$3]}" "${minimum[$r:$4]}")" \
    "$(ratio "${maximum[$r:$3]}" "${maximum[$r:$4]}")"
}
mkdir crowded
(
  cd crowded
  cp ../KX122I.BIN ../NODE122I.TXT .
  for n in $(seq 10000); do : >"F$n.DAT"; done
)
for n in $(seq 1000); do cp NODE122I.TXT "P$n.TXT"; done
many=(P*.TXT)
many_reads=()
for name in "${many[@]}"; do many_reads+=(-r "$name"); done
# 100 MB of comment lines after the settings of the example: 1.5 million lines.
{
  cat NODE122I.TXT
  yes $'; a comment line of the sort that a long patch control file is made of, to the end\\r' |
    head -c 100M
} >long.txt || true  # yes ends by SIGPIPE

r=$rounds_cases
echo "timing the further cases ($r rounds each) ..." >&2
(cd crowded && "$tools/alternate" "$r" 2 \
  -- new127 "$bin/parmpatch-i" "${new_outputs[@]}" \
  -- floor127 "$bin/floor" -r NODE122I.TXT KX122I.BIN "${new_copies[@]}") >crowded.txt
note "$r" <crowded.txt
measure "$rounds_one" 20 \
  -- apply1 "$bin/parmpatch" apply KX122I.BIN NODE122I.TXT -o APPLY.BIN \
  -- patcher1 "$bin/parmpatch-i" NODE122I.TXT PATCHER.BIN \
  -- floor1 "$bin/floor" -r NODE122I.TXT KX122I.BIN FLOOR.BIN \
  -- version "$bin/parmpatch" --version \
  -- patcherversion "$bin/parmpatch-i" --version
measure "$r" 2 \
  -- apply1000 "$bin/parmpatch" apply KX122I.BIN "${many[@]}" -o MANY.BIN \
  -- floor1000 "$bin/floor" "${many_reads[@]}" KX122I.BIN FLOORMANY.BIN
measure "$r" 2 \
  -- longpatcher "$bin/parmpatch-i" long.txt LONG.BIN \
  -- longapply "$bin/parmpatch" apply KX122I.BIN long.txt -o LONGAPPLY.BIN \
  -- longcheck "$bin/parmpatch" check long.txt \
  -- wc /usr/bin/wc -l long.txt

echo
echo "| case: command | median ms | floor median ms | ratio of medians (of minima, of maxima) |"
echo "|---|---|---|---|"
case_row "$r" "127 new outputs among 10,000 files: parmpatch-i, against floor with 127 outputs" new127 floor127
case_row "$rounds_one" "apply with one patch file, against floor" apply1 floor1
case_row "$rounds_one" "parmpatch-i with one pair, against floor" patcher1 floor1
case_row "$rounds_one" "parmpatch apply, against parmpatch-i with one pair" apply1 patcher1
case_row "$rounds_one" "parmpatch --version, against parmpatch-i --version" version patcherversion
case_row "$r" "apply with 1,000 patch files, against floor reading them" apply1000 floor1000
case_row "$r" "a 100 MB patch file: parmpatch-i, against wc -l" longpatcher wc
case_row "$r" "a 100 MB patch file: parmpatch apply, against wc -l" longapply wc
case_row "$r" "a 100 MB patch file: parmpatch check, against wc -l" longcheck wc
echo
echo "## Memory"
echo
echo "Peak resident set size (\`/usr/bin/time -v\`) of the static parmpatch-i, and of cp copying the"
echo "file that the case reads:"
echo
"$root/bench/hostile_memory.sh" "$static_build"
