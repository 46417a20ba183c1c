#!/bin/sh
# The README's example of nodes kept in git, run as it stands with the built
# programs: its files and Makefile as the README shows them, its session
# ("$ " lines) printing what the README shows, and its pre-commit hook
# letting a clean commit through and refusing one with a faulty line.
# Usage: nodes_example.sh SOURCE_DIR PROGRAM_DIR
set -eu
source_dir=$1
program_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fw" "$work/nodes" "$work/hooks"
cp "$source_dir/examples/KX122I.BIN" "$work/fw/"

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
  }
  /^Built and checked/ { target = "session" }
' "$source_dir/README.md"
for file in nodes/common.txt nodes/hill.txt nodes/valley.txt Makefile hooks/pre-commit session; do
  test -s "$work/$file" || { echo "README.md: no $file in the nodes example"; exit 1; }
done
grep '^\$ ' "$work/session" | sed 's/^\$ //' > "$work/commands"
grep -v '^\$ ' "$work/session" > "$work/expected" || true

cd "$work"
export PATH="$program_dir:$PATH"
export GIT_CONFIG_NOSYSTEM=1 HOME="$work"
git init -q .
git config user.name sysop
git config user.email sysop@example.invalid
cp hooks/pre-commit .git/hooks/pre-commit
chmod +x .git/hooks/pre-commit
git add nodes Makefile fw
git commit -q -m "three nodes" || { echo "the hook refused a clean commit"; exit 1; }

# The session: each command's output and errors, as a terminal shows them.
while IFS= read -r command; do
  sh -c "$command" 2>&1 || true
done < commands > printed
if ! diff -u expected printed; then
  echo "the nodes example printed other lines"
  exit 1
fi
# The failed make left the valley's last good image.
head -n 3 nodes/valley.txt > good.txt
parmpatch apply -o want.bin fw/KX122I.BIN nodes/common.txt good.txt
cmp -s out/valley.bin want.bin || { echo "out/valley.bin is not its last good image"; exit 1; }
git add nodes/valley.txt
if git commit -q -m "a faulty line" > hook.out 2>&1; then
  echo "the hook let a commit with a faulty line through"
  exit 1
fi
grep -qx 'nodes/valley.txt:4: PA18 Frack: 99 is outside 1 to 15' hook.out ||
  { echo "the hook did not say why:"; cat hook.out; exit 1; }
echo "the nodes example runs as the README shows it"
