	/* A tab at the start of the only line, then the letter x. */
	x
