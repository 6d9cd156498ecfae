/* One line of four plain letters, with no tab or NUL. */
fine
