/* A one-line empty main, with two tabs between its three parts. */
int	main(void)	{}
