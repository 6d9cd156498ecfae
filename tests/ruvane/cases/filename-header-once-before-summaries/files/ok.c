/* A single short line of letters, with no tab in it. */
fine
