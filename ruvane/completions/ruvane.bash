# bash completion for ruvane                                -*- shell-script -*-
#
# Completes ruvane's options, short and long, and file names.  The limit of
# -lX and --longlines=X is attached to the option, so the word after a bare
# -l is a file name.  After "--" every word is a file name.
#
# Installed as share/bash-completion/completions/ruvane; it can also be
# sourced from ~/.bashrc, it needs nothing from the bash-completion package.

_ruvane()
{
    local -a args=()
    local line=${COMP_LINE-} word gap piece i n

    # bash breaks words at "=" and ":" (COMP_WORDBREAKS), so "--longlines=80"
    # reaches us as "--longlines", "=" and "80".  Pieces with no blank between
    # them in the line are one argument to ruvane: join them again.  The word
    # being completed ends at the cursor.
    line=${line:0:${COMP_POINT:-${#line}}}
    for ((i = 0; i <= COMP_CWORD; i++)); do
        gap=${line%%[![:space:]]*}
        line=${line#"$gap"}
        if ((i == COMP_CWORD)) && [[ -n ${COMP_LINE-} ]]; then
            word=$line
        else
            word=${COMP_WORDS[i]}
            line=${line#"$word"}
        fi
        if ((i > 1)) && [[ -n ${COMP_LINE-} && -z $gap ]]; then
            args[${#args[@]} - 1]+=$word
        else
            args+=("$word")
        fi
        piece=$word
    done
    n=${#args[@]}
    local cur=${args[n - 1]}
    # What bash replaces is only the last piece of the argument, and nothing
    # when that piece is the "=" or ":" that broke the word.
    [[ -z ${piece//[=:]/} ]] && piece=
    local prefix=${cur:0:${#cur} - ${#piece}}

    COMPREPLY=()
    for ((i = 1; i < n - 1; i++)); do
        if [[ ${args[i]} == -- ]]; then
            _ruvane_files "$cur" "$prefix"
            return
        fi
    done

    case $cur in
    --*=*)
        # A limit: a number, nothing to offer.
        return
        ;;
    -*)
        local opt
        for opt in -t --tabs -l --longlines= -c --color -a --all \
                   -v --verbose -f --filename -h --help --; do
            [[ $opt == "$cur"* ]] && COMPREPLY+=("${opt#"$prefix"}")
        done
        # The limit is attached to --longlines= and to -l: no space after
        # either, or the limit typed next would be a file name.
        if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == *= || $cur == -l ]]; then
            compopt -o nospace 2>/dev/null
        fi
        return
        ;;
    esac
    _ruvane_files "$cur" "$prefix"
}

# Offers the file and directory names that begin with $1, less the part $2
# that bash will not replace.
_ruvane_files()
{
    local cur=$1 prefix=$2 name
    # The quote that opens the word and backslash escapes are readline's.
    cur=${cur#[\"\']}
    prefix=${prefix#[\"\']}
    cur=${cur//\\/}
    prefix=${prefix//\\/}
    compopt -o filenames 2>/dev/null
    while IFS= read -r name; do
        COMPREPLY+=("${name#"$prefix"}")
    done < <(compgen -f -- "$cur")
}

complete -F _ruvane ruvane
