// Preloaded into pelkin by no_memory.sh: malloc refuses every block of the
// one size that FAIL_MALLOC_SIZE names, and works as ever for all others, so
// that one allocation of the program can be made to fail on its own.
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t n);

extern "C" void* malloc(std::size_t n)
{
    static long refused = -2; // -2 until the variable has been read
    if (refused == -2) {
        const char* s = std::getenv("FAIL_MALLOC_SIZE");
        refused = s ? std::strtol(s, nullptr, 10) : -1;
    }
    if (static_cast<long>(n) == refused)
        return nullptr;
    return __libc_malloc(n);
}
