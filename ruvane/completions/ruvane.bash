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
    local line=${COMP_LINE-} word gap i n REPLY kept open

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
    done
    n=${#args[@]}
    # ruvane gets its words with their quotes and backslash escapes removed,
    # and they are matched here as it gets them: "--", \-- and '--' all end
    # the options.
    for ((i = 1; i < n - 1; i++)); do
        _ruvane_dequote "${args[i]}"
        args[i]=$REPLY
    done
    # Readline replaces only the text that bash passes in $2: what follows
    # the last "=" or ":" that broke the argument, or a quote left open in
    # it.  A name offered loses what comes before that text, unquoted.
    local text=${2-} split=0
    [[ -n ${COMP_LINE-} && ${args[n - 1]} == *"$text" ]] &&
        split=$((${#args[n - 1]} - ${#text}))
    _ruvane_dequote "${args[n - 1]}" "$split"
    local cur=$REPLY prefix=${REPLY:0:kept}

    COMPREPLY=()
    for ((i = 1; i < n - 1; i++)); do
        if [[ ${args[i]} == -- ]]; then
            _ruvane_files "$cur" "$prefix" "$open"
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
    _ruvane_files "$cur" "$prefix" "$open"
}

# Offers the file and directory names that begin with $1, less the part $2
# that readline will not replace.  Both are literal names; $3 is the quote
# left open in the word, if any.  Readline quotes what is offered as it
# quotes its own file names (-o filenames): it closes that quote, or escapes
# with backslashes.
_ruvane_files()
{
    local cur=$1 prefix=$2 open=$3 word=$1 name
    compopt -o filenames 2>/dev/null
    # Inside a completion that readline started, compgen -f takes the quotes
    # and backslashes off its word once more, from the state of the quote
    # left open, as readline does with its own file names.  Elsewhere it takes
    # the word as it is.  Asked of compgen itself: "\/" names the root
    # folder only once unquoted.
    if compgen -f -- '\/' > /dev/null 2>&1; then
        case $open in
        \') word=${cur//\'/\'\\\'\'} ;;
        \") word=${cur//\\/\\\\}
            word=${word//\"/\\\"} ;;
        *) word=${cur//\\/\\\\}
            word=${word//\'/\\\'}
            word=${word//\"/\\\"} ;;
        esac
    fi
    while IFS= read -r name; do
        COMPREPLY+=("${name#"$prefix"}")
    done < <(compgen -f -- "$word")
}

# Sets REPLY to the word $1 with its quotes and backslash escapes removed,
# as bash's own file completion removes them: a backslash escapes any
# character outside quotes and only $ ` " \ and the newline inside double
# quotes; a quote still open at the end runs to the end.  Sets kept to the
# length of what the first $2 characters of the word give (all of them when
# $2 is missing), and open to the quote left open, or to nothing.  The
# caller holds REPLY, kept and open as locals.
_ruvane_dequote()
{
    local word=$1 stop=${2-${#1}} c i
    REPLY=
    kept=
    open=
    for ((i = 0; i < ${#word}; i++)); do
        ((i >= stop)) && [[ -z $kept ]] && kept=${#REPLY}
        c=${word:i:1}
        if [[ $c == '\' && $open != "'" ]]; then
            ((i++))
            c=${word:i:1}
            [[ $open == '"' && $c != [\$\`\"\\$'\n'] ]] && REPLY+='\'
            REPLY+=$c
        elif [[ -n $open && $c == "$open" ]]; then
            open=
        elif [[ -z $open && $c == [\"\'] ]]; then
            open=$c
        else
            REPLY+=$c
        fi
    done
    [[ -z $kept ]] && kept=${#REPLY}
}

complete -F _ruvane ruvane
