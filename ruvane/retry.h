// A system call that a signal interrupts is made again, so that only a real
// failure reaches the caller.
#ifndef RUVANE_RETRY_H
#define RUVANE_RETRY_H

#include <cerrno>

// Calls call() until it returns anything but a failure with EINTR, and
// returns that.
template <class Call> auto retry_interrupted(Call call) -> decltype(call())
{
    for (;;) {
        auto r = call();
        if (!(r < 0 && errno == EINTR))
            return r;
    }
}

#endif
