// What the tests that stand a FIFO in for the dictionary share: a thread of
// their own that writes into the FIFO while the test's thread runs a query
// that reads it, and the writing itself.
#ifndef LEXORIN_TESTS_FIFOTHREAD_H
#define LEXORIN_TESTS_FIFOTHREAD_H

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

class FifoThread {
public:
    FifoThread(const FifoThread&) = delete;
    FifoThread& operator=(const FifoThread&) = delete;

    // To be called once the query has returned: the thread stops waiting
    // for the query, and is joined. Each kind of FifoThread calls it from
    // its own destructor too, before the members its thread uses are gone.
    void Join()
    {
        query_done_.store(true);
        if (thread_.joinable())
            thread_.join();
    }

    // Writes all of `bytes` to fd; false when a write fails.
    static bool WriteAll(int fd, const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

protected:
    // Opened for reading and writing, so that the open does not wait for a
    // reader and the FIFO stays open for the query's own open.
    explicit FifoThread(const std::string& path)
        : fd_(open(path.c_str(), O_RDWR))
    {
    }
    ~FifoThread() = default;

    const int fd_;
    std::atomic<bool> query_done_ {false};
    std::thread thread_;
};

#endif
