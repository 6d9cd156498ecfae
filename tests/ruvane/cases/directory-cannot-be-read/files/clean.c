/* One short line of letters, with neither a tab nor a NUL byte. */
fine
