#!/usr/bin/env bash
# Memory and time of the built programs on hostile input, measured with
# /usr/bin/time -v (not a test: the figures are read and recorded by hand in
# docs/robustness.md):
#   bench/hostile_memory.sh [BUILD_DIR]     (default: build)
# Each case prints its exit code, the peak resident set size and the elapsed
# time and, where the case reads a large file, the peak resident set size of
# cp copying that file, and the ratio of the two. The inputs are made in a
# temporary directory and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ ! -x "$build/parmpatch-i" ]; then
  cmake -S . -B "$build" -G Ninja -DPARMPATCH_TESTS=OFF >/dev/null
  cmake --build "$build" --target parmpatch-i make-example-images >/dev/null
fi
program=$(realpath "$build/parmpatch-i")
make_images=$(realpath "$build/make-example-images")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$make_images" .

printf 'MYID=QX1NOD\r\nALIA=HILL\r\nPA09=600\r\n' > small.txt
# 100 MB of patch lines (every one examined), and 100 MB in one line.
yes $'PA09=600 retry timer\r\nMYID=QX1NOD\r\nCTXT=Welcome\r\n; comment\r' | head -c 100M > lines.txt || true  # yes ends by SIGPIPE
{ printf 'CTXT='; head -c 100M /dev/zero | tr '\0' x; printf '\r\nPA01=7\r\n'; } > oneline.txt
# A 100 MB file that is a hole on disk: one line of zero bytes.
truncate -s 100M sparse.txt
mkdir big && cp KX122I.BIN big/ && truncate -s 1G big/KX122I.BIN
pairs=(); for n in $(seq 127); do pairs+=(small.txt "O$n"); done; pairs+=(ODD)
long=$(head -c 100000 /dev/zero | tr '\0' L)

rss_of() {  # the peak RSS (KiB) in a report of /usr/bin/time -v
  sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"
}

# cp copying a file, for comparison.
cp_rss() {
  /usr/bin/time -v -o "$work/cp.report" cp "$1" "$work/copy" >/dev/null 2>&1
  rm -f "$work/copy"
  rss_of "$work/cp.report"
}

measure() {  # name, directory, the file that cp copies for comparison ("-": none), arguments
  local name=$1 directory=$2 compared=$3
  shift 3
  local report
  (cd "$directory" && /usr/bin/time -v -o "$work/time.report" "$program" "$@" >/dev/null 2>&1) || true
  report=$(cat "$work/time.report")
  local code rss elapsed cp=- ratio=-
  code=$(sed -n 's/.*Exit status: //p' <<<"$report")
  [ -n "$code" ] || code=$(sed -n 's/.*terminated by signal /signal /p' <<<"$report")
  rss=$(rss_of "$work/time.report")
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' <<<"$report")
  if [ "$compared" != - ]; then
    cp=$(cp_rss "$directory/$compared")
    ratio=$(awk -v a="$rss" -v b="$cp" 'BEGIN { printf "%.2f", a / b }')
  fi
  printf '| %-52s | %4s | %8s | %8s | %-22s | %8s | %5s |\n' "$name" "$code" "$rss" "$elapsed" \
    "$compared" "$cp" "$ratio"
}

printf '| %-52s | %4s | %8s | %8s | %-22s | %8s | %5s |\n' "case (parmpatch-i, automatic mode)" \
  "exit" "RSS KiB" "elapsed" "cp copies" "cp KiB" "ratio"
printf '|%s|%s|%s|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..54})" "------" "----------" \
  "----------" "------------------------" "----------" "-------"
measure "a small patch file (baseline)" . KX122I.BIN small.txt OUT
measure "100 MB of patch lines ($(tr -cd '\r' <lines.txt | wc -c) lines)" . lines.txt lines.txt OUT
measure "100 MB in a single line" . oneline.txt oneline.txt OUT
measure "100 MB sparse file of zero bytes" . sparse.txt sparse.txt OUT
measure "1 GB sparse image file" big KX122I.BIN ../small.txt OUT
measure "255 arguments (127 saves)" . KX122I.BIN "${pairs[@]}"
measure "an argument of 100000 characters" . - small.txt "$long"
