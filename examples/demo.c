/* A small C file for the demo: it has TAB characters and long lines. */
#include <stdio.h>

int main(void)
{
	int answer = 42;	/* this line starts and continues with a TAB */
	printf("The answer to the great question of life, the universe and everything is %d\n", answer);
	return 0;
}
