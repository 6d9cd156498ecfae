// The one loop through which pelkin's reads and writes go: a system call that
// a signal interrupts is made again, so that only a real failure reaches the
// caller, and a write is carried on until all its bytes are out.
//
// The call is a parameter, so that the tests can stand a write in for the
// system's that no real file can imitate, such as one that takes nothing.
#ifndef PELKIN_RETRY_H
#define PELKIN_RETRY_H

#include <cerrno>
#include <cstddef>

#include <sys/types.h>

// Calls call() until it returns anything but a failure with EINTR, and
// returns that; interrupted() is called once for every call that a signal
// cut short, for whoever wants to count them.
template <class Call, class OnInterrupt>
auto retry_interrupted(Call call, OnInterrupt interrupted) -> decltype(call())
{
    for (;;) {
        auto r = call();
        if (!(r < 0 && errno == EINTR))
            return r;
        interrupted();
    }
}

template <class Call> auto retry_interrupted(Call call) -> decltype(call())
{
    return retry_interrupted(call, [] {});
}

// Hands the `n` bytes at `s` to put(s, n), which writes as write(2) does,
// until all of them are taken; returns false when a put fails. A put that
// takes nothing of a non-empty request fails too: it would take nothing
// again, and asking once more would go on for ever.
template <class Put> bool put_all(Put put, const char* s, std::size_t n)
{
    while (n > 0) {
        const ssize_t w = retry_interrupted([&] { return put(s, n); });
        if (w <= 0)
            return false;
        s += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

#endif
