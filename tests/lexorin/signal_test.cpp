// A query must read the whole dictionary even when a signal arrives while it
// waits for the rest of the file: a program with a timer whose handler is
// installed without SA_RESTART sees its reads fail with EINTR, and a read cut
// short that way is no end of the file. The dictionary here is a FIFO fed in
// two parts with a pause between them, and a timer fires all through that
// pause.
#include <Lexorin.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "TempDir.h"

using PX482::SpellChecker;

namespace {

volatile std::sig_atomic_t gAlarms = 0;

extern "C" void CountAlarm(int)
{
    gAlarms = gAlarms + 1;
}

// Installs the handler without SA_RESTART for the length of a test and
// arms a repeating timer on demand; everything is put back afterwards.
class AlarmWithoutRestart {
public:
    AlarmWithoutRestart()
    {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = CountAlarm;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART: interrupted reads fail with EINTR
        installed_ = sigaction(SIGALRM, &action, &old_) == 0;
    }
    ~AlarmWithoutRestart()
    {
        Arm(0);
        if (installed_)
            sigaction(SIGALRM, &old_, nullptr);
    }
    AlarmWithoutRestart(const AlarmWithoutRestart&) = delete;
    AlarmWithoutRestart& operator=(const AlarmWithoutRestart&) = delete;

    bool Installed() const { return installed_; }

    // Fires every `ms` milliseconds; 0 disarms.
    static void Arm(long ms)
    {
        struct itimerval timer;
        std::memset(&timer, 0, sizeof timer);
        timer.it_value.tv_sec = ms / 1000;
        timer.it_value.tv_usec = (ms % 1000) * 1000;
        timer.it_interval = timer.it_value;
        setitimer(ITIMER_REAL, &timer, nullptr);
    }

private:
    struct sigaction old_;
    bool installed_;
};

// Writes `first` into the FIFO, waits, then writes `second` and closes it.
// The FIFO is opened for reading and writing here, at once: the query's own
// open then finds a writer and does not block, so the timer can only
// interrupt its reads, and nothing waits for a reader that never comes. The
// writing runs on a thread of its own with SIGALRM blocked, so that the
// signal goes to the reading thread.
class FifoWriter {
public:
    FifoWriter(const std::string& path, std::string first, std::string second)
        : fd_(open(path.c_str(), O_RDWR))
    {
        sigset_t alarm, old;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, &old);
        thread_ = std::thread([this, first, second] { Run(first, second); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    ~FifoWriter() { thread_.join(); }
    FifoWriter(const FifoWriter&) = delete;
    FifoWriter& operator=(const FifoWriter&) = delete;

private:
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

    void Run(const std::string& first, const std::string& second)
    {
        if (fd_ < 0)
            return;
        // A failed write shows as words missing from the query's answer.
        if (WriteAll(fd_, first)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            WriteAll(fd_, second);
        }
        close(fd_);
    }

    const int fd_;
    std::thread thread_;
};

} // namespace

TEST(SignalDuringRead, QueriesReadOnAfterAnInterruptedRead)
{
    TempDir dir;
    const std::string fifo = dir.Path("dictionary");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    AlarmWithoutRestart alarm;
    ASSERT_TRUE(alarm.Installed());
    const SpellChecker checker(fifo);

    // Each query gets the two parts afresh; the timer goes off while the
    // query waits for the second.
    {
        gAlarms = 0;
        FifoWriter writer(fifo, "apple\nbanana\n", "cherry\ndate\n");
        AlarmWithoutRestart::Arm(50);
        PX482::DictionaryInfo info;
        info.count = 0;
        EXPECT_EQ(checker.GetInfo(info), SpellChecker::scrFILE_OK);
        EXPECT_EQ(info.count, 4u);
        EXPECT_EQ(info.shortest, 4u);
        EXPECT_EQ(info.longest, 6u);
        EXPECT_GE(gAlarms, 1) << "the timer did not go off during the query";
    }
    {
        gAlarms = 0;
        FifoWriter writer(fifo, "apple\nbanana\n", "cherry\ndate\n");
        AlarmWithoutRestart::Arm(50);
        EXPECT_EQ(checker.SpellCheck("date"), SpellChecker::scrWORD_OK);
        EXPECT_GE(gAlarms, 1) << "the timer did not go off during the query";
    }
}
