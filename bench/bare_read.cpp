// The floor under every tool that reads a file: read(2) into one buffer,
// to the end, and nothing else.  The copy out of the page cache is all it
// costs; a tool that looks at every byte cannot run faster.
//
// usage: bare_read FILE [BUFFER-BYTES]   (the buffer is 1 MiB by default)
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bare_read FILE [BUFFER-BYTES]\n");
        return 2;
    }
    size_t size = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : size_t(1) << 20;
    char* buf = static_cast<char*>(std::malloc(size));
    int fd = open(argv[1], O_RDONLY);
    if (buf == nullptr || size == 0 || fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    for (;;) {
        ssize_t got = read(fd, buf, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            std::perror(argv[1]);
            return 1;
        }
        if (got == 0)
            return 0;
    }
}
