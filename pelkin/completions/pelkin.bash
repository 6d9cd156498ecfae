# bash completion for pelkin                                -*- shell-script -*-
#
# Completes pelkin's options, short and long, and file names.  The width
# follows -w attached (-w8) or as the next word (-w 8), and --width after an
# equals sign (--width=8) or as the next word (--width 8): where a width is
# due, no file name is offered.  After "--" every word is a file name.
#
# Installed as share/bash-completion/completions/pelkin; it can also be
# sourced from ~/.bashrc, it needs nothing from the bash-completion package.

_pelkin()
{
    local -a args=()
    local line=${COMP_LINE-} word gap piece i n

    # bash breaks words at "=" and ":" (COMP_WORDBREAKS), so "--width=8"
    # reaches us as "--width", "=" and "8".  Pieces with no blank between
    # them in the line are one argument to pelkin: join them again.  The word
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
    # Walk the arguments before the cursor as pelkin's option scanner does:
    # a width given apart from its option takes the next word, whatever it is.
    local width_due= group
    for ((i = 1; i < n - 1; i++)); do
        word=${args[i]}
        if [[ -n $width_due ]]; then
            width_due=
            continue
        fi
        case $word in
        --)
            _pelkin_files "$cur" "$prefix"
            return
            ;;
        --w | --wi | --wid | --widt | --width)
            width_due=1
            ;;
        --*) ;;
        -?*)
            # In a group of short options (-cw) the first w takes the rest
            # of the group as its width, or the next word when it is last.
            group=${word#-}
            [[ $group == *w && $group != *w*w ]] && width_due=1
            ;;
        esac
    done
    if [[ -n $width_due ]]; then
        # A width: a number, nothing to offer.
        return
    fi

    case $cur in
    --*=*)
        return
        ;;
    -*)
        local opt
        for opt in -w --width= -c --color -h --help --; do
            [[ $opt == "$cur"* ]] && COMPREPLY+=("${opt#"$prefix"}")
        done
        if ((${#COMPREPLY[@]} == 1)) && [[ ${COMPREPLY[0]} == *= ]]; then
            compopt -o nospace 2>/dev/null
        fi
        return
        ;;
    esac
    _pelkin_files "$cur" "$prefix"
}

# Offers the file and directory names that begin with $1, less the part $2
# that bash will not replace.
_pelkin_files()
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

complete -F _pelkin pelkin
