/* A tidy file: spaces only, and every line fits in 80 columns. */
int square(int x)
{
    return x * x;
}
