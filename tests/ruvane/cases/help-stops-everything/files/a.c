	/* A tab, then one letter; the whole file is this line. */
	x
