	/* One line of a tab and a letter, and nothing more. */
	x
