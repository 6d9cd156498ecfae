	/* A single line starting with a tab and followed by one letter. */
	x
