# fish completion for pelkin: its options, short and long, and file names.
# -w and --width take the width attached or as the next word; no file name
# is offered for it.  fish offers no options after "--".

complete -c pelkin -s w -l width -x -d 'Bytes per row, 0 to 65536 (default 16)'
complete -c pelkin -s c -l color -d 'Colour the output with ANSI escapes'
complete -c pelkin -s h -l help -d 'Print the usage text and exit'
