// A query must read the whole dictionary even when a signal arrives while it
// waits for the rest of the file: a program whose handler is installed
// without SA_RESTART sees its reads fail with EINTR, and a read cut short
// that way is no end of the file.
//
// The dictionary is a FIFO that a thread of the test feeds in pieces. Before
// each next piece the writer waits until it sees the reading thread blocked
// in a read of the FIFO (in /proc/self/task/TID/syscall). A thread blocked
// there stays there until bytes or a signal arrive, and the writer sends
// nothing but the signal, so that signal makes the read fail with EINTR for
// certain; the writer counts those. Nothing waits for a fixed time, so a busy
// machine or an emulator only makes the test take longer.
//
// Where a thread's system call cannot be seen (outside Linux), the test is
// skipped.
#include <Lexorin.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/syscall.h>
#endif

#include "FifoThread.h"
#include "TempDir.h"

using PX482::SpellChecker;

namespace {

std::atomic<int> gAlarms(0);

extern "C" void CountAlarm(int)
{
    gAlarms.fetch_add(1);
}

// Installs the handler without SA_RESTART for the length of a test and puts
// the old one back afterwards.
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
        if (installed_)
            sigaction(SIGALRM, &old_, nullptr);
    }
    AlarmWithoutRestart(const AlarmWithoutRestart&) = delete;
    AlarmWithoutRestart& operator=(const AlarmWithoutRestart&) = delete;

    bool Installed() const
    {
        return installed_;
    }

private:
    struct sigaction old_;
    bool installed_;
};

#if defined(__linux__)

// How long the writer waits for the reader, or for the handler to run,
// before it gives up: only a broken query takes that long.
const std::chrono::seconds kPatience(60);

// Feeds `pieces` into the FIFO and, before every piece after the first,
// interrupts the reading thread's blocked read with SIGALRM. The FIFO is
// opened for reading and writing here, at once: the query's own open then
// finds a writer and does not block, and nothing waits for a reader that
// never comes. The writing thread has SIGALRM blocked, so the signal can
// only reach the reader.
class FifoWriter : public FifoThread {
public:
    FifoWriter(const std::string& path, std::vector<std::string> pieces)
        : FifoThread(path)
        , reader_(pthread_self())
        , reader_tid_(static_cast<long>(syscall(SYS_gettid)))
    {
        sigset_t alarm, old;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, &old);
        thread_ = std::thread([this, pieces] { Run(pieces); });
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    // Once the query has returned (Join), a writer still waiting for the
    // reader to block gives up, and whatever is left is written into the
    // FIFO for no one.
    ~FifoWriter()
    {
        Join();
    }

    // How many reads were interrupted while blocked; valid after Join.
    int Interrupted() const
    {
        return interrupted_;
    }

private:
    // Whether the reading thread sits in a system call whose first argument
    // is a descriptor of the FIFO other than the writer's own: a read
    // waiting for bytes. A thread that runs shows "running" there.
    bool ReaderBlockedOnFifo(const struct stat& fifo) const
    {
        char name[64];
        std::snprintf(name, sizeof name, "/proc/self/task/%ld/syscall", reader_tid_);
        std::FILE* file = std::fopen(name, "r");
        if (file == nullptr)
            return false;
        long number = -1;
        unsigned long first = 0;
        const int got = std::fscanf(file, "%ld %lx", &number, &first);
        std::fclose(file);
        if (got != 2 || number < 0 || static_cast<int>(first) == fd_)
            return false;
        struct stat seen;
        return fstat(static_cast<int>(first), &seen) == 0 && seen.st_dev == fifo.st_dev &&
            seen.st_ino == fifo.st_ino;
    }

    // Polls `done` every millisecond until it holds; false when the query
    // has returned, or after kPatience.
    bool Await(const std::function<bool()>& done) const
    {
        const auto give_up = std::chrono::steady_clock::now() + kPatience;
        while (!done()) {
            if (query_done_.load() || std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    bool InterruptBlockedRead(const struct stat& fifo)
    {
        if (!Await([&] { return ReaderBlockedOnFifo(fifo); }))
            return false;
        const int before = gAlarms.load();
        pthread_kill(reader_, SIGALRM);
        return Await([&] { return gAlarms.load() != before; });
    }

    void Run(const std::vector<std::string>& pieces)
    {
        struct stat fifo;
        if (fd_ < 0 || fstat(fd_, &fifo) != 0)
            return;
        // A failed write, or a reader never seen waiting, shows as words
        // missing from the answer or as a count of interruptions too low.
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            if (k > 0 && InterruptBlockedRead(fifo))
                ++interrupted_;
            if (!WriteAll(fd_, pieces[k]))
                break;
        }
        close(fd_);
    }

    const pthread_t reader_;
    const long reader_tid_;
    int interrupted_ = 0;
};

#endif // __linux__

struct Query {
    const char* name;
    std::function<bool(const SpellChecker&)> answers_right;
};

} // namespace

TEST(SignalDuringRead, QueriesReadOnAfterAnInterruptedRead)
{
#if !defined(__linux__)
    GTEST_SKIP() << "no way here to see that a thread waits in a read";
#else
    TempDir dir;
    const std::string fifo = dir.Path("dictionary");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    AlarmWithoutRestart alarm;
    ASSERT_TRUE(alarm.Installed());
    const SpellChecker checker(fifo);

    // The words apple, banana, cherry and date, cut inside two of them.
    const std::vector<std::string> pieces = {"apple\nbanana\nche", "rry\nda", "te\n"};
    const Query queries[] = {
        {"GetInfo",
            [](const SpellChecker& c) {
                PX482::DictionaryInfo info = {0, 0, 0};
                return c.GetInfo(info) == SpellChecker::scrFILE_OK && info.count == 4 &&
                    info.shortest == 4 && info.longest == 6;
            }},
        {"SpellCheck",
            [](const SpellChecker& c) {
                return c.SpellCheck("date") == SpellChecker::scrWORD_OK;
            }},
        {"WordLengths",
            [](const SpellChecker& c) {
                std::vector<std::size_t> lengths(7, 0);
                return c.WordLengths(lengths, 6) == SpellChecker::scrFILE_OK &&
                    lengths == std::vector<std::size_t> {0, 0, 0, 0, 1, 1, 2};
            }},
        {"WordsStartingWith",
            [](const SpellChecker& c) {
                int count = 0;
                return c.WordsStartingWith('D', count) == SpellChecker::scrFILE_OK && count == 1;
            }},
        {"AcronymToWord",
            [](const SpellChecker& c) {
                std::vector<std::string> words;
                return c.AcronymToWord("dt", words, 0) == SpellChecker::scrFILE_OK &&
                    words == std::vector<std::string> {"date"};
            }},
    };
    for (const Query& query : queries) {
        SCOPED_TRACE(query.name);
        FifoWriter writer(fifo, pieces);
        const bool right = query.answers_right(checker);
        writer.Join();
        EXPECT_TRUE(right);
        EXPECT_EQ(writer.Interrupted(), static_cast<int>(pieces.size()) - 1)
            << "the query was not seen waiting in a read before every piece";
    }
#endif
}
