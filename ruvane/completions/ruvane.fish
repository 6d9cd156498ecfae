# fish completion for ruvane: its options, short and long, and file names.
# The limit of -lX and --longlines=X is attached to the option, so the word
# after a bare -l is a file name.  fish offers no options after "--".

complete -c ruvane -s t -l tabs -d 'Look for TAB characters'
# The limit is attached, so --longlines is offered with its "=" (fish adds no
# space after it), as a word of its own rather than as an option that fish
# would let take the next word.
complete -c ruvane -s l -d 'Look for lines longer than X bytes (attached: -l100)'
# Once the "=" is typed it is not offered again: fish would take the word as
# complete and add a space, and the limit typed next would be a file name.
complete -c ruvane -n 'not contains -- -- (commandline -opc); and string match -q -- "-*" (commandline -ct); and not string match -q -- "*=*" (commandline -ct)' -a --longlines= \
    -d 'Look for lines longer than X bytes (attached: --longlines=100)'
# After the "=" comes the limit, a number: no file names there.
complete -c ruvane -n 'not contains -- -- (commandline -opc); and string match -q -- "--l*=*" (commandline -ct)' -f
complete -c ruvane -s a -l all -d 'Look for TABs and for lines longer than 80 bytes'
complete -c ruvane -s c -l color -d 'Colour the reports with ANSI escapes'
complete -c ruvane -s v -l verbose -d 'Report every offending line, not only the summary'
complete -c ruvane -s f -l filename -d 'Print the file name before its first report'
complete -c ruvane -s h -l help -d 'Print the usage text and exit'
