#!/bin/sh
# The README's example of nodes kept in git, run as it stands with the built
# programs: its files and Makefile as the README shows them, its session
# ("$ " lines) printing what the README shows, and its pre-commit hook
# letting a clean commit through and refusing one with a faulty line, by
# what is staged rather than what the work tree holds, under names with a
# blank and a letter outside ASCII.
# Usage: nodes_example.sh SOURCE_DIR PROGRAM_DIR
set -eu
. "$(dirname "$0")/readme_lib.sh"
mkdir -p "$work/fw" "$work/hooks"
cp "$source_dir/examples/KX122I.BIN" "$source_dir/examples/KX122E.BIN" "$work/fw/"

# Under "### Nodes kept in git": a line "`NAME`:" or "`NAME` (...)" names the
# file that the next code block holds; the block after "Built and checked"
# is the session.
awk -v work="$work" '
  /^### Nodes kept in git/ { inside = 1; next }
  inside && /^## / { exit }
  !inside { next }
  /^```/ {
    if (in_block) { in_block = 0; target = ""; next }
    in_block = 1; next
  }
  in_block && target != "" { print > (work "/" target); next }
  /^`[^`]+`/ && !in_block {
    name = $0; sub(/^`/, "", name); sub(/`.*/, "", name)
    target = name; if (target == ".git/hooks/pre-commit") target = "hooks/pre-commit"
    folder = target; sub(/[^\/]*$/, "", folder)
    if (folder != "") system("mkdir -p \"" work "/" folder "\"")
  }
  /^Built and checked/ { target = "session" }
' "$source_dir/README.md"
for file in nodes/common.txt nodes/i/hill.txt nodes/i/valley.txt nodes/e/ridge.txt Makefile \
            hooks/pre-commit session; do
  test -s "$work/$file" || { echo "README.md: no $file in the nodes example"; exit 1; }
done
grep '^\$ ' "$work/session" | sed 's/^\$ //' > "$work/commands"
grep -v '^\$ ' "$work/session" > "$work/expected" || true

cd "$work"
export PATH="$program_dir:$PATH"
# The README's make is a user's own, not one inside the make that may run
# these tests (a package build's dh_auto_test): its level, jobserver and
# flags would make it print "Entering directory" and warnings.
unset MAKEFLAGS MAKELEVEL MFLAGS GNUMAKEFLAGS MAKEFILES
export GIT_CONFIG_NOSYSTEM=1 HOME="$work"
git init -q .
git config user.name sysop
git config user.email sysop@example.invalid
cp hooks/pre-commit .git/hooks/pre-commit
chmod +x .git/hooks/pre-commit
git add nodes Makefile fw
git commit -q -m "three nodes" || { echo "the hook refused a clean commit"; exit 1; }

# make compares file times, and the file system's clock ticks in steps (4 ms
# on some machines): a file written within the tick of the make before would
# look no newer than that make's output. So each command of the session waits
# until a file written now is newer than every file so far, as a user's typing
# does.
newest_time() {
  find . -path ./.git -prune -o -type f ! -name .tick -printf '%T@\n' | sort -n | tail -n 1
}
wait_for_the_next_tick() {
  newest=$(newest_time)
  while :; do
    : > .tick
    now=$(find .tick -printf '%T@')
    awk -v now="$now" -v newest="$newest" 'BEGIN { exit !(now > newest) }' && break
  done
  rm -f .tick
}

# The session: each command's output and errors, as a terminal shows them.
while IFS= read -r command; do
  wait_for_the_next_tick
  sh -c "$command" 2>&1 || true
done < commands > printed
if ! diff -u expected printed; then
  echo "the nodes example printed other lines"
  exit 1
fi
# The failed make left the valley's last good image.
head -n 3 nodes/i/valley.txt > good.txt
parmpatch apply -o want.bin fw/KX122I.BIN nodes/common.txt good.txt
cmp -s out/valley.bin want.bin || { echo "out/valley.bin is not its last good image"; exit 1; }

# The hook by what it refuses: each commit's staged files, then what the
# work tree holds instead, then whether the commit must go through and, if
# not, the hook's output.
commit_is() {  # expected result (passes, refused), expected output, if refused
  if git commit -q -m "a change" > hook.out 2>&1; then
    [ "$1" = passes ] || { echo "the hook let a commit through that it must refuse:"; cat hook.out; exit 1; }
  else
    [ "$1" = refused ] || { echo "the hook refused a clean commit:"; cat hook.out; exit 1; }
    printf '%s\n' "$2" | cmp -s - hook.out || {
      echo "the hook did not say what it should; it said:"; cat hook.out; exit 1; }
  fi
}
git add nodes/i/valley.txt
commit_is refused 'nodes/i/valley.txt:4: PA18 Frack: 99 is outside 1 to 15'
git reset -q nodes/i/valley.txt
# A faulty file staged under a name with a blank, its work tree copy mended;
# a clean one of release 1.22e staged under a name outside ASCII, its work
# tree copy made faulty: the staged ones count.
bjork=$(printf 'nodes/e/bj\303\266rk.txt')
printf 'MYID=QX1PEA\r\nPA18=99\r\n' > "nodes/i/mount peak.txt"
printf 'MYID=QX1BJO\r\n' > "$bjork"
git add "nodes/i/mount peak.txt" "$bjork"
printf 'MYID=QX1PEA\r\n' > "nodes/i/mount peak.txt"
printf 'ZIEL=QX2DST-7\r\n' >> "$bjork"
commit_is refused 'nodes/i/mount peak.txt:2: PA18 Frack: 99 is outside 1 to 15'
git add "nodes/i/mount peak.txt"
commit_is passes
# A release 1.22e file staged with a line that only 1.22i knows.
git add "$bjork"
# The name stands in the message as it is, its letter outside ASCII too.
commit_is refused "$bjork:2: ignored: ZIEL is no setting of release 1.22e: ZIEL=QX2DST-7"
git log --format= --name-only -z | tr '\0' '\n' | grep -qxF "$bjork" ||
  { echo "the clean file of the name outside ASCII was not committed"; exit 1; }
# parmpatch(1) shows the same hook.
awk '/^#!\/bin\/sh$/ { inside = 1 } inside && /^```/ { exit } inside' \
  "$source_dir/man/parmpatch.1.scd" > man-hook
cmp -s man-hook hooks/pre-commit ||
  { echo "parmpatch(1) shows another pre-commit hook:"; diff hooks/pre-commit man-hook; exit 1; }
echo "the nodes example runs as the README shows it"
