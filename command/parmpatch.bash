# bash completion for parmpatch: its commands, each command's options, the
# values of --release, and file names for everything else.
_parmpatch() {
    local cur prev words cword
    local split
    _init_completion -s || return

    local commands="apply check diff dump edit map show"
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
        --bank)
            COMPREPLY=($(compgen -W "0 1" -- "$cur"))
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W "bin ihex srec" -- "$cur"))
            return
            ;;
        -e)
            # a line of a patch control file: nothing to offer
            [[ $command == apply ]] && return
            ;;
    esac

    local options=""
    case $command in
        apply) options="--release --bank --format --dry-run --lax -v --verbose -e -o --output" ;;
        check) options="--release --image --bank --for-patchers" ;;
        diff) options="--bank" ;;
        dump) options="-o --output --password --bank" ;;
        edit) options="--image --release --bank -o --output" ;;
        map) options="--release --bank" ;;
        show) options="--json --password --bank" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options -h --help --version" -- "$cur"))
        return
    fi
    _filedir
} &&
    complete -F _parmpatch parmpatch
