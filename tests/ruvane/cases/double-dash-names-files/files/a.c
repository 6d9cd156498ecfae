	/* One line that opens with a tab before a single letter. */
	x
