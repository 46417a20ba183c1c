#!/usr/bin/env bash
# Memory and time of the built programs on hostile input, measured with
# /usr/bin/time -v (not a test: the figures are read and recorded by hand in
# docs/robustness.md):
#   bench/hostile_memory.sh [BUILD_DIR]     (default: build)
# Each case prints its exit code, the peak resident set size and the elapsed
# time. The inputs are made in a temporary directory and removed afterwards.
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

measure() {
  local name=$1 directory=$2
  shift 2
  local report
  (cd "$directory" && /usr/bin/time -v -o "$work/time.report" "$program" "$@" >/dev/null 2>&1) || true
  report=$(cat "$work/time.report")
  local code rss elapsed
  code=$(sed -n 's/.*Exit status: //p' <<<"$report")
  [ -n "$code" ] || code=$(sed -n 's/.*terminated by signal /signal /p' <<<"$report")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' <<<"$report")
  elapsed=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' <<<"$report")
  printf '| %-52s | %4s | %8s | %8s |\n' "$name" "$code" "$rss" "$elapsed"
}

printf '| %-52s | %4s | %8s | %8s |\n' "case (parmpatch-i, automatic mode)" "exit" "RSS KiB" "elapsed"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..54})" "------" "----------" "----------"
measure "a small patch file (baseline)" . small.txt OUT
measure "100 MB of patch lines ($(tr -cd '\r' <lines.txt | wc -c) lines)" . lines.txt OUT
measure "100 MB in a single line" . oneline.txt OUT
measure "100 MB sparse file of zero bytes" . sparse.txt OUT
measure "1 GB sparse image file" big ../small.txt OUT
measure "255 arguments (127 saves)" . "${pairs[@]}"
measure "an argument of 100000 characters" . small.txt "$long"
