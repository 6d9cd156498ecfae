// A query holds no more of a dictionary word than it needs: GetInfo,
// WordLengths and WordsStartingWith its length and first byte, SpellCheck as
// much of it as the argument is long, AcronymToWord a word only while it may
// still list it. Each query runs here in a child process whose address space
// is capped far below the size of one word of the dictionary; a query that
// held that word would run out of memory there.
//
// The limit cannot be had where the address space is not the program's own
// to cap: under the sanitizers, which reserve terabytes of it, and under an
// emulator that keeps the cap to itself. The child first checks that the cap
// bites, and the test is skipped where it does not.
#include <Lexorin.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TempDir.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define LEXORIN_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LEXORIN_TEST_SANITIZED 1
#endif

using PX482::SpellChecker;

namespace {

#if defined(LEXORIN_TEST_SANITIZED)
const bool kSanitized = true;
#else
const bool kSanitized = false;
#endif

// The one long word: "b" and then NUL bytes (which are no white space), as a
// hole in a sparse file, so that writing it costs nothing.
const std::size_t kLongWord = std::size_t(192) << 20;
// What the child may map beyond what it has mapped when it starts.
const std::size_t kHeadroom = std::size_t(48) << 20;

// "apple", the long word, "zebra".
std::string WriteDictionary(const TempDir& dir)
{
    const std::string path = dir.Path("long-word.txt");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd < 0)
        return path;
    const std::string head = "apple\nb";
    const std::string tail = "\nzebra\n";
    bool ok = write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
    ok = ok && ftruncate(fd, static_cast<off_t>(head.size() - 1 + kLongWord)) == 0;
    ok = ok && lseek(fd, 0, SEEK_END) >= 0;
    ok = ok && write(fd, tail.data(), tail.size()) == static_cast<ssize_t>(tail.size());
    EXPECT_TRUE(ok) << std::strerror(errno);
    close(fd);
    return path;
}

// The address space mapped now, in bytes, or 0 where it cannot be told.
std::size_t MappedNow()
{
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0;
    unsigned long pages = 0;
    const bool read = std::fscanf(statm, "%lu", &pages) == 1;
    std::fclose(statm);
    return read ? pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

enum ChildStatus {
    kPassed = 0,
    kWrongAnswer = 1,
    kOutOfMemory = 2,
    kOtherException = 3,
    kNoLimit = 77,
};

// Runs `query` in a child under the address-space cap and returns how it
// went. The child is killed if it has not finished within a minute.
int RunCapped(const std::function<bool()>& query)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        alarm(60);
        const std::size_t now = MappedNow();
        if (now == 0)
            _exit(kNoLimit);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = now + kHeadroom;
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(kNoLimit);
        // The cap must refuse a block of the word's size, or it proves
        // nothing. (The volatile keeps the compiler from leaving out the
        // allocation that is only tested.)
        void* volatile probe = std::malloc(kLongWord);
        if (probe != nullptr) {
            std::free(probe);
            _exit(kNoLimit);
        }
        try {
            _exit(query() ? kPassed : kWrongAnswer);
        } catch (const std::bad_alloc&) {
            _exit(kOutOfMemory);
        } catch (...) {
            _exit(kOtherException);
        }
    }
    int status = 0;
    for (int waited_ms = 0;; waited_ms += 10) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return -1;
        if (waited_ms >= 70000) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        usleep(10000);
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

struct Case {
    const char* what;
    std::function<bool(const SpellChecker&)> query;
};

} // namespace

TEST(BoundedMemory, QueriesDoNotHoldAWordTheyNeedNotList)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers reserve more address space than any cap allows";
    TempDir dir;
    const SpellChecker checker(WriteDictionary(dir));
    const Case cases[] = {
        {"GetInfo",
            [](const SpellChecker& c) {
                PX482::DictionaryInfo info = {0, 0, 0};
                return c.GetInfo(info) == SpellChecker::scrFILE_OK && info.count == 3 &&
                    info.shortest == 5 && info.longest == kLongWord;
            }},
        {"WordLengths",
            [](const SpellChecker& c) {
                std::vector<std::size_t> lengths(8, 0);
                return c.WordLengths(lengths, 7) == SpellChecker::scrFILE_OK &&
                    lengths == std::vector<std::size_t> {0, 0, 0, 0, 0, 2, 0, 0};
            }},
        {"WordsStartingWith B",
            [](const SpellChecker& c) {
                int count = -1;
                return c.WordsStartingWith('B', count) == SpellChecker::scrFILE_OK && count == 1;
            }},
        {"SpellCheck of a word after the long one",
            [](const SpellChecker& c) {
                return c.SpellCheck("Zebra") == SpellChecker::scrWORD_OK;
            }},
        {"SpellCheck of the long word's first bytes",
            [](const SpellChecker& c) {
                return c.SpellCheck(std::string("b\0\0\0", 4)) == SpellChecker::scrWORD_BAD;
            }},
        {"AcronymToWord that stops at the long word",
            [](const SpellChecker& c) {
                std::vector<std::string> words;
                return c.AcronymToWord("ae", words, 0) == SpellChecker::scrFILE_OK &&
                    words == std::vector<std::string> {"apple"};
            }},
        {"AcronymToWord that passes over the long word",
            [](const SpellChecker& c) {
                std::vector<std::string> words;
                return c.AcronymToWord("zb", words, 0) == SpellChecker::scrFILE_OK &&
                    words == std::vector<std::string> {"zebra"};
            }},
        {"AcronymToWord of its first letter, within a length limit",
            [](const SpellChecker& c) {
                std::vector<std::string> words;
                return c.AcronymToWord("b", words, 10) == SpellChecker::scrFILE_OK && words.empty();
            }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        const int status = RunCapped([&] { return test.query(checker); });
        if (status == kNoLimit)
            GTEST_SKIP() << "the address-space cap does not bite here";
        EXPECT_EQ(status, kPassed) << "1: wrong answer, 2: out of memory, 3: other exception, "
                                      "-1: no end, 128+: killed by that signal";
    }
}

// The cap is real: a query that has to list the long word needs it whole,
// and fails under the cap. Without this, a cap that never bit would pass the
// test above.
TEST(BoundedMemory, TheCapStopsAQueryThatMustHoldTheWord)
{
    if (kSanitized)
        GTEST_SKIP() << "the sanitizers reserve more address space than any cap allows";
    TempDir dir;
    const SpellChecker checker(WriteDictionary(dir));
    const int status = RunCapped([&] {
        std::vector<std::string> words;
        checker.AcronymToWord("b", words, 0);
        return false;
    });
    if (status == kNoLimit)
        GTEST_SKIP() << "the address-space cap does not bite here";
    EXPECT_EQ(status, kOutOfMemory);
}
