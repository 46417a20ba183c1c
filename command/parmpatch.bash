# bash completion for parmpatch: its commands, each command's options, the
# values of --release, and file names for everything else.
_parmpatch() {
    local cur prev words cword
    local split
    _init_completion -s || return

    local commands="apply check diff dump edit show"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    # After "--" every word is a file.
    for ((i = i + 1; i < cword; i++)); do
        if [[ ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    case $prev in
        -o | --output | --image)
            _filedir
            return
            ;;
        --release)
            COMPREPLY=($(compgen -W "i e" -- "$cur"))
            return
            ;;
        -e)
            # a line of a patch control file: nothing to offer
            [[ $command == apply ]] && return
            ;;
    esac

    local options=""
    case $command in
        apply) options="--release --dry-run --lax -v --verbose -e -o --output" ;;
        check) options="--release --image --for-patchers" ;;
        diff) options="" ;;
        dump) options="-o --output --password" ;;
        edit) options="--image --release -o --output" ;;
        show) options="--json --password" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options -h --help --version" -- "$cur"))
        return
    fi
    _filedir
} &&
    complete -F _parmpatch parmpatch
