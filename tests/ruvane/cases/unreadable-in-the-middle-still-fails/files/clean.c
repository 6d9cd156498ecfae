/* A lone short line of letters, holding neither tab nor NUL. */
fine
