#!/bin/bash
# The bash completion of parmpatch, as bash-completion runs it: the commands,
# each command's options (exactly those its --help lists), the values of
# --release, and file names elsewhere.
#   completion_test.sh COMPLETION_FILE PARMPATCH
set -u
completion_file=$(realpath "$1")
parmpatch=$(realpath "$2")
export LC_ALL=C
bash_completion=/usr/share/bash-completion/bash_completion
if [[ ! -r $bash_completion ]]; then
    echo "bash-completion is not installed (Debian: bash-completion)"
    exit 77
fi
# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=/dev/null
source "$completion_file"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch node.bin hill.txt ./-dash.txt
mkdir nodes

failures=0
# complete LINE: the words offered for the end of the command line, sorted.
complete_line() {
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<<"$COMP_LINE"
    if [[ $COMP_LINE == *" " ]]; then COMP_WORDS+=(""); fi
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _parmpatch parmpatch "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}
expect() {
    local line=$1 want=$2 got
    got=$(complete_line "$line")
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line' completes to '$got', not '$want'"
        failures=$((failures + 1))
    fi
}
# The options that --help lists for a command, sorted.
help_options() {
    "$parmpatch" "$@" --help | grep -oE '^ +(-[a-z](, --[a-z-]+)?|--[a-z-]+)' |
        tr -s ' ,' '\n' | grep -E '^-' | sort | tr '\n' ' ' | sed 's/ $//'
}

expect "parmpatch " "apply check diff dump edit map show"
expect "parmpatch ch" "check"
expect "parmpatch --v" "--version"
commands=$("$parmpatch" --help | sed -n '/^Commands:/,/^$/p' | awk '/^  [^ ]/ {print $1}' | sort |
    tr '\n' ' ' | sed 's/ $//')
expect "parmpatch " "$commands"
for command in apply check diff dump edit map show; do
    expect "parmpatch $command -" "$(help_options "$command")"
done
expect "parmpatch check --release " "e i"
expect "parmpatch apply --release=" "e i"
expect "parmpatch apply -e " ""
expect "parmpatch dump -o " "-dash.txt hill.txt node.bin nodes"
expect "parmpatch diff n" "node.bin nodes"
expect "parmpatch check --release i h" "hill.txt"
expect "parmpatch check -- -" "-dash.txt"

if ((failures > 0)); then exit 1; fi
echo "the completion offers the commands, their options and file names"
