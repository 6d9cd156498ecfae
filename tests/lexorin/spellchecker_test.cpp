#include <Lexorin.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#if defined(__unix__) || defined(__APPLE__)
#define LEXORIN_TEST_POSIX 1
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "DictionaryReader.h"
#include "FifoThread.h"
#include "TempDir.h"

using PX482::DictionaryInfo;
using PX482::SpellChecker;

namespace {

const std::size_t kNoWord = std::numeric_limits<std::size_t>::max();

DictionaryInfo Filled(std::size_t value)
{
    DictionaryInfo info;
    info.shortest = value;
    info.longest = value;
    info.count = value;
    return info;
}

// Every query's outputs in one record, so that one file can be checked
// against another, layout for layout.
struct Results {
    SpellChecker::SCResult info_result;
    DictionaryInfo info;
    std::vector<std::size_t> lengths;
    int starting_with_b;
    std::vector<std::string> acronym;
    SpellChecker::SCResult spell_banana;
    SpellChecker::SCResult spell_zebra;
};

Results RunAll(const std::string& path)
{
    const SpellChecker checker(path);
    Results r;
    r.info = Filled(7);
    r.info_result = checker.GetInfo(r.info);
    r.lengths.assign(8, 0);
    EXPECT_EQ(checker.WordLengths(r.lengths, 7), SpellChecker::scrFILE_OK);
    r.starting_with_b = -1;
    EXPECT_EQ(checker.WordsStartingWith('b', r.starting_with_b), SpellChecker::scrFILE_OK);
    EXPECT_EQ(checker.AcronymToWord("bn", r.acronym, 0), SpellChecker::scrFILE_OK);
    r.spell_banana = checker.SpellCheck("banana");
    r.spell_zebra = checker.SpellCheck("zebra");
    return r;
}

void ExpectSame(const Results& got, const Results& want)
{
    EXPECT_EQ(got.info_result, want.info_result);
    EXPECT_EQ(got.info.shortest, want.info.shortest);
    EXPECT_EQ(got.info.longest, want.info.longest);
    EXPECT_EQ(got.info.count, want.info.count);
    EXPECT_EQ(got.lengths, want.lengths);
    EXPECT_EQ(got.starting_with_b, want.starting_with_b);
    EXPECT_EQ(got.acronym, want.acronym);
    EXPECT_EQ(got.spell_banana, want.spell_banana);
    EXPECT_EQ(got.spell_zebra, want.spell_zebra);
}

#if defined(LEXORIN_TEST_POSIX)

// How long the feeder waits for the query, or a child for its end, before
// it gives up: only a broken query or system takes that long.
const std::chrono::seconds kPatience(60);

// A FIFO as the dictionary, fed by a thread of the test, which can so get
// at a query while the query is in the middle of its file. The FIFO is
// opened here for reading and writing at once: the query's own open then
// finds a writer and does not block. The thread waits until the query has
// opened the FIFO, finds the query's descriptor (the only other one on the
// FIFO) and hands it to `feed`, which writes what the query reads and may
// do what it likes with that descriptor meanwhile. Then the feeder closes
// the FIFO, which ends the file, or holds it open until the query has
// returned, so that the query sees no end of the file at all.
class FifoFeeder : public FifoThread {
public:
    using Feed = std::function<bool(int fifo, int query_fd)>;
    enum Then { kEndTheFile, kHoldItOpen };

    FifoFeeder(const std::string& path, Then then, Feed feed)
        : FifoThread(path)
        , then_(then)
    {
        thread_ = std::thread([this, feed] { Run(feed); });
    }
    ~FifoFeeder()
    {
        Join();
    }

    // Whether the query's descriptor was found and `feed` did all it had
    // to; valid after Join.
    bool Fed() const
    {
        return fed_;
    }

private:
    // A descriptor of this process, other than the feeder's own, open on the
    // same FIFO; -1 when there is none yet.
    int QueryDescriptor(const struct stat& fifo) const
    {
        for (int fd = 0; fd < 1024; ++fd) {
            struct stat seen;
            if (fd != fd_ && fstat(fd, &seen) == 0 && seen.st_dev == fifo.st_dev &&
                seen.st_ino == fifo.st_ino)
                return fd;
        }
        return -1;
    }

    void Run(const Feed& feed)
    {
        struct stat fifo;
        if (fd_ < 0 || fstat(fd_, &fifo) != 0)
            return;
        const auto give_up = std::chrono::steady_clock::now() + kPatience;
        int query_fd = -1;
        while ((query_fd = QueryDescriptor(fifo)) < 0 && !query_done_.load() &&
            std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (query_fd >= 0)
            fed_ = feed(fd_, query_fd);
        // Closing the FIFO is the end of the file; a query that still waits
        // for bytes after kPatience gets it, and its answer is wrong.
        while (then_ == kHoldItOpen && !query_done_.load() &&
            std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        close(fd_);
    }

    const Then then_;
    bool fed_ = false;
};

// Runs /bin/sh -c `script` with `args` in a child and returns its exit
// status, or -1 when it could not be run or did not end within kPatience
// (it is then killed). The child is always reaped.
int RunShell(const std::string& script, const std::vector<std::string>& args)
{
    std::vector<std::string> strings = {"sh", "-c", script, "sh"};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Only async-signal-safe calls here: the test has other threads.
        alarm(static_cast<unsigned>(kPatience.count()));
        execv("/bin/sh", argv.data());
        _exit(127);
    }
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if ((done < 0 && errno != EINTR) || std::chrono::steady_clock::now() > give_up) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

#endif // LEXORIN_TEST_POSIX

} // namespace

TEST(SpellCheck, FindsWordsIgnoringCaseAndStopsAtLaterWord)
{
    TempDir dir;
    const SpellChecker checker(dir.Write("fruit.txt", "apple\nBanana\ncherry\n"));
    EXPECT_EQ(checker.SpellCheck("banana"), SpellChecker::scrWORD_OK);
    EXPECT_EQ(checker.SpellCheck("BANANA"), SpellChecker::scrWORD_OK);
    EXPECT_EQ(checker.SpellCheck("Apple"), SpellChecker::scrWORD_OK);
    EXPECT_EQ(checker.SpellCheck("cherry"), SpellChecker::scrWORD_OK);
    EXPECT_EQ(checker.SpellCheck("apricot"), SpellChecker::scrWORD_BAD);
    EXPECT_EQ(checker.SpellCheck("zebra"), SpellChecker::scrWORD_BAD);
    EXPECT_EQ(checker.SpellCheck("appl"), SpellChecker::scrWORD_BAD);
    EXPECT_EQ(checker.SpellCheck("apples"), SpellChecker::scrWORD_BAD);
    // The argument is neither trimmed nor split.
    EXPECT_EQ(checker.SpellCheck(" apple"), SpellChecker::scrWORD_BAD);
    EXPECT_EQ(checker.SpellCheck("apple "), SpellChecker::scrWORD_BAD);
    EXPECT_EQ(checker.SpellCheck("apple Banana"), SpellChecker::scrWORD_BAD);
    EXPECT_EQ(checker.SpellCheck(""), SpellChecker::scrWORD_BAD);
    // Only a to z fold: an accented letter is its own byte.
    const SpellChecker accented(dir.Write("accented.txt", "caf\xC3\xA9\n"));
    EXPECT_EQ(accented.SpellCheck("CAF\xC3\xA9"), SpellChecker::scrWORD_OK);
    EXPECT_EQ(accented.SpellCheck("CAF\xC3\x89"), SpellChecker::scrWORD_BAD);
}

TEST(SpellCheck, EarlyStopFollowsFoldedStringOrder)
{
    TempDir dir;
    struct Case {
        const char* why;
        std::string dictionary;
        std::string word;
        SpellChecker::SCResult expected;
    };
    const Case cases[] = {
        {"PEAR sorts after APPLE and ends the search", "pear\napple\n", "apple",
            SpellChecker::scrWORD_BAD},
        {"ZZZ ends the search for apricot", "apple Banana zzz apricot", "apricot",
            SpellChecker::scrWORD_BAD},
        {"words before the stop are found", "apple Banana zzz apricot", "banana",
            SpellChecker::scrWORD_OK},
        {"a prefix sorts first: APPLE before APPLES", "apple apples", "apples",
            SpellChecker::scrWORD_OK},
        {"APPLES sorts after APPLE and stops the search", "apples apple", "apple",
            SpellChecker::scrWORD_BAD},
        {"the apostrophe is below the letters", "can't canal", "canal", SpellChecker::scrWORD_OK},
        {"so CANAL stops the search for CAN'T", "canal can't", "can't", SpellChecker::scrWORD_BAD},
        // '_' (0x5F) lies above 'A' but below 'a': folding is to upper case.
        {"A_ sorts after AA", "aa a_", "a_", SpellChecker::scrWORD_OK},
        {"A_ stops the search for AA", "a_ aa", "aa", SpellChecker::scrWORD_BAD},
        {"bytes compare unsigned: 0xC3 sorts after ZEBRA", "\xC3\xA9t\xC3\xA9 zebra", "zebra",
            SpellChecker::scrWORD_BAD},
        {"and is found after it", "zebra \xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9",
            SpellChecker::scrWORD_OK},
        {"a NUL byte is a byte of the word like any other", std::string("\0abc\n", 5),
            std::string("\0abc", 4), SpellChecker::scrWORD_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const SpellChecker checker(dir.Write("dict.txt", c.dictionary));
        EXPECT_EQ(checker.SpellCheck(c.word), c.expected);
    }
}

TEST(SpellCheck, EmptyArgumentAndEmptyDictionary)
{
    TempDir dir;
    EXPECT_EQ(SpellChecker(dir.Write("empty.txt", "")).SpellCheck(""), SpellChecker::scrWORD_BAD);
    EXPECT_EQ(
        SpellChecker(dir.Write("empty2.txt", "")).SpellCheck("word"), SpellChecker::scrWORD_BAD);
    EXPECT_EQ(SpellChecker(dir.Write("one.txt", "a")).SpellCheck(""), SpellChecker::scrWORD_BAD);
}

TEST(GetInfo, CountsAndMeasuresWords)
{
    TempDir dir;
    DictionaryInfo info = Filled(99);
    EXPECT_EQ(
        SpellChecker(dir.Write("abc.txt", "a\nbbb\ncc\n")).GetInfo(info), SpellChecker::scrFILE_OK);
    EXPECT_EQ(info.shortest, 1u);
    EXPECT_EQ(info.longest, 3u);
    EXPECT_EQ(info.count, 3u);

    // Duplicates count, and bytes above 0x7F and NUL belong to words.
    info = Filled(99);
    EXPECT_EQ(SpellChecker(dir.Write("dup.txt", std::string("x x \xC3\xA9t\xC3\xA9 a\0b", 13)))
                  .GetInfo(info),
        SpellChecker::scrFILE_OK);
    EXPECT_EQ(info.shortest, 1u);
    EXPECT_EQ(info.longest, 5u);
    EXPECT_EQ(info.count, 4u);
}

TEST(GetInfo, EmptyAndWhiteSpaceOnlyFilesHaveNoWords)
{
    TempDir dir;
    const std::string contents[] = {"", " ", "\n", " \t\n\v\f\r\n  \r\n"};
    int n = 0;
    for (const std::string& content : contents) {
        SCOPED_TRACE("file #" + std::to_string(n));
        DictionaryInfo info = Filled(5);
        EXPECT_EQ(SpellChecker(dir.Write("ws" + std::to_string(n++), content)).GetInfo(info),
            SpellChecker::scrFILE_OK);
        EXPECT_EQ(info.shortest, kNoWord);
        EXPECT_EQ(info.longest, 0u);
        EXPECT_EQ(info.count, 0u);
    }
}

// The same words give the same answers to every query whatever separates
// them: line feeds, CRLF line ends, blanks and tabs, the other classic white
// space bytes, or no line end after the last word.
TEST(Dictionary, LayoutDoesNotChangeTheWords)
{
    TempDir dir;
    const Results plain = RunAll(dir.Write("plain.txt", "Banana\nbean\nberry\nbun\ncherry\n"));
    EXPECT_EQ(plain.info_result, SpellChecker::scrFILE_OK);
    EXPECT_EQ(plain.info.count, 5u);
    EXPECT_EQ(plain.info.shortest, 3u);
    EXPECT_EQ(plain.info.longest, 6u);
    EXPECT_EQ(plain.lengths, (std::vector<std::size_t> {0, 0, 0, 1, 1, 1, 2, 0}));
    EXPECT_EQ(plain.starting_with_b, 4);
    EXPECT_EQ(plain.acronym, (std::vector<std::string> {"Banana", "bean", "bun"}));
    EXPECT_EQ(plain.spell_banana, SpellChecker::scrWORD_OK);
    EXPECT_EQ(plain.spell_zebra, SpellChecker::scrWORD_BAD);

    const std::string layouts[] = {
        "Banana\r\nbean\r\nberry\r\nbun\r\ncherry\r\n",
        "Banana\nbean\nberry\nbun\ncherry",
        "Banana\r\nbean\r\nberry\r\nbun\r\ncherry",
        "Banana bean\tberry \t bun\t\tcherry",
        "\n\n  Banana\v\vbean\fberry\r\rbun \n\t cherry \n\n",
    };
    int n = 0;
    for (const std::string& layout : layouts) {
        SCOPED_TRACE("layout #" + std::to_string(n));
        ExpectSame(RunAll(dir.Write("layout" + std::to_string(n++), layout)), plain);
    }
}

TEST(Dictionary, NoFinalLineEnd)
{
    TempDir dir;
    DictionaryInfo with = Filled(0), without = Filled(0);
    EXPECT_EQ(
        SpellChecker(dir.Write("with.txt", "one\ntwo\n")).GetInfo(with), SpellChecker::scrFILE_OK);
    EXPECT_EQ(SpellChecker(dir.Write("without.txt", "one\ntwo")).GetInfo(without),
        SpellChecker::scrFILE_OK);
    EXPECT_EQ(with.count, 2u);
    EXPECT_EQ(without.count, 2u);
    EXPECT_EQ(SpellChecker(dir.Path("without.txt")).SpellCheck("TWO"), SpellChecker::scrWORD_OK);
}

TEST(Dictionary, ChangesBetweenCallsAreSeen)
{
    TempDir dir;
    const std::string path = dir.Write("d.txt", "alpha\n");
    const SpellChecker checker(path);
    EXPECT_EQ(checker.SpellCheck("beta"), SpellChecker::scrWORD_BAD);
    dir.Write("d.txt", "alpha\nbeta\n");
    EXPECT_EQ(checker.SpellCheck("beta"), SpellChecker::scrWORD_OK);
    // A copy asks the same file.
    const SpellChecker copy = checker;
    EXPECT_EQ(copy.SpellCheck("beta"), SpellChecker::scrWORD_OK);
}

TEST(WordLengths, AddsTalliesIntoTheVector)
{
    TempDir dir;
    const SpellChecker checker(dir.Write("w.txt", "a\nbb\nccc\ndddd\n"));
    std::vector<std::size_t> lengths {0, 0, 0, 0};
    EXPECT_EQ(checker.WordLengths(lengths, 3), SpellChecker::scrFILE_OK);
    EXPECT_EQ(lengths, (std::vector<std::size_t> {0, 1, 1, 1}));
    EXPECT_EQ(checker.WordLengths(lengths, 3), SpellChecker::scrFILE_OK);
    EXPECT_EQ(lengths, (std::vector<std::size_t> {0, 2, 2, 2}));

    // The last word ends the file, and the file ends where a block of the
    // scan does.
    std::string block_end;
    for (int i = 0; i < 31; ++i)
        block_end += "a\n";
    block_end += "bb";
    std::vector<std::size_t> at_end(6, 0);
    EXPECT_EQ(SpellChecker(dir.Write("end.txt", block_end)).WordLengths(at_end, 5),
        SpellChecker::scrFILE_OK);
    EXPECT_EQ(at_end, (std::vector<std::size_t> {0, 31, 1, 0, 0, 0}));

    // Values already there are added to, and slots above `count` stay.
    std::vector<std::size_t> seeded {7, 7, 7, 7, 7, 7};
    EXPECT_EQ(checker.WordLengths(seeded, 2), SpellChecker::scrFILE_OK);
    EXPECT_EQ(seeded, (std::vector<std::size_t> {7, 8, 8, 7, 7, 7}));
}

// A vector shorter than count + 1 is never resized and never written past
// its end: the words whose slot is missing are simply not tallied.
TEST(WordLengths, ShortVectorIgnoresWordsWithoutSlot)
{
    TempDir dir;
    const SpellChecker checker(dir.Write("w.txt", "a bb ccc dddd eeeee bb\n"));
    // The vector's block holds exactly its elements, so a write past them
    // is caught by the address sanitizer build.
    std::vector<std::size_t> lengths {0, 0, 0};
    EXPECT_EQ(checker.WordLengths(lengths, 10), SpellChecker::scrFILE_OK);
    EXPECT_EQ(lengths, (std::vector<std::size_t> {0, 1, 2}));

    std::vector<std::size_t> one {5};
    EXPECT_EQ(checker.WordLengths(one, 4), SpellChecker::scrFILE_OK);
    EXPECT_EQ(one, (std::vector<std::size_t> {5}));

    std::vector<std::size_t> none;
    EXPECT_EQ(checker.WordLengths(none, 4), SpellChecker::scrFILE_OK);
    EXPECT_TRUE(none.empty());

    std::vector<std::size_t> all {0, 0, 0};
    EXPECT_EQ(checker.WordLengths(all, static_cast<std::size_t>(-1)), SpellChecker::scrFILE_OK);
    EXPECT_EQ(all, (std::vector<std::size_t> {0, 1, 2}));
}

TEST(WordsStartingWith, CountsFoldedFirstBytes)
{
    TempDir dir;
    const SpellChecker checker(
        dir.Write("w.txt", "Banana\nberry\ncherry\n1st\n\xC3\xA9t\xC3\xA9\n\xC3x\n_a\n"));
    const struct {
        char letter;
        int count;
    } cases[] = {
        {'b', 2},
        {'B', 2},
        {'c', 1},
        {'1', 1},
        {'\xC3', 2},
        {'z', 0},
        // '_' is not the fold of anything but itself.
        {'_', 1},
        {'\x7F', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("letter ") + c.letter);
        int count = -5;
        EXPECT_EQ(checker.WordsStartingWith(c.letter, count), SpellChecker::scrFILE_OK);
        EXPECT_EQ(count, c.count);
    }
}

// Missing paths, the empty path and directories all count as a dictionary
// that cannot be opened. A directory opens on some systems but cannot be
// read: it is still reported as unopenable, not as an empty dictionary, and
// so is a file whose very first read fails (/proc/self/mem on Linux).
TEST(Failure, UnopenablePathsLeaveOutputsAlone)
{
    TempDir dir;
    dir.Write("inside.txt", "apple\n");
    const std::string paths[] = {dir.Path("does-not-exist.txt"), "", dir.Path("no/such/dir/words"),
        dir.Dir(), dir.Dir() + "/", ".", "/proc/self/mem"};
    for (const std::string& path : paths) {
        SCOPED_TRACE("path: \"" + path + "\"");
        const SpellChecker checker(path);
        DictionaryInfo info = Filled(42);
        EXPECT_EQ(checker.GetInfo(info), SpellChecker::scrFILE_ERR_OPEN);
        EXPECT_EQ(info.shortest, 42u);
        EXPECT_EQ(info.longest, 42u);
        EXPECT_EQ(info.count, 42u);
        EXPECT_EQ(checker.SpellCheck("apple"), SpellChecker::scrFILE_ERR_OPEN);
        EXPECT_EQ(checker.SpellCheck(""), SpellChecker::scrFILE_ERR_OPEN);
        std::vector<std::size_t> lengths {1, 2, 3};
        EXPECT_EQ(checker.WordLengths(lengths, 2), SpellChecker::scrFILE_ERR_OPEN);
        EXPECT_EQ(lengths, (std::vector<std::size_t> {1, 2, 3}));
        int count = 17;
        EXPECT_EQ(checker.WordsStartingWith('a', count), SpellChecker::scrFILE_ERR_OPEN);
        EXPECT_EQ(count, 0);
        std::vector<std::string> words {"kept"};
        EXPECT_EQ(checker.AcronymToWord("a", words, 0), SpellChecker::scrFILE_ERR_OPEN);
        EXPECT_EQ(checker.AcronymToWord("", words, 0), SpellChecker::scrFILE_ERR_OPEN);
        EXPECT_EQ(words, (std::vector<std::string> {"kept"}));
    }

    // An empty regular file, unlike a directory, is an empty dictionary.
    const SpellChecker empty(dir.Write("empty.txt", ""));
    DictionaryInfo info = Filled(42);
    EXPECT_EQ(empty.GetInfo(info), SpellChecker::scrFILE_OK);
    EXPECT_EQ(info.count, 0u);
    EXPECT_EQ(empty.SpellCheck("apple"), SpellChecker::scrWORD_BAD);
    int count = 17;
    EXPECT_EQ(empty.WordsStartingWith('a', count), SpellChecker::scrFILE_OK);
    EXPECT_EQ(count, 0);
    std::vector<std::string> words;
    EXPECT_EQ(empty.AcronymToWord("a", words, 0), SpellChecker::scrFILE_OK);
    EXPECT_TRUE(words.empty());
}

// A read that fails after the first block is no end of the file: the query
// saw only part of the dictionary, and every query must say that it could
// not read it, with its outputs as they were. The dictionary is a FIFO whose
// first whole block is written while the query reads on as usual; then the
// query's descriptor is made non-blocking and a last word written, so that
// once it has read that the query's next read fails with EAGAIN. The whole
// first block lies in the FIFO before that, so the first block cannot fail.
// The words of the first block all count for AcronymToWord and WordLengths,
// and "zebra" is after them, so every query reads on into the second block.
TEST(Failure, ReadFailingAfterFirstBlockLeavesOutputsAlone)
{
#if !defined(LEXORIN_TEST_POSIX)
    GTEST_SKIP() << "no FIFOs here";
#else
    TempDir dir;
    const std::string fifo = dir.Path("dictionary");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const SpellChecker checker(fifo);

    std::string first_block;
    while (first_block.size() < PX482::detail::DictionaryReader::kDefaultBlock)
        first_block += "apricot\n";
    first_block.resize(PX482::detail::DictionaryReader::kDefaultBlock);
    const auto fail_after_first_block = [&](int fd, int query_fd) {
        if (!FifoFeeder::WriteAll(fd, first_block))
            return false;
        const int flags = fcntl(query_fd, F_GETFL);
        return flags != -1 && fcntl(query_fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
            FifoFeeder::WriteAll(fd, "zebra\n");
    };

    struct Query {
        const char* name;
        std::function<void(const SpellChecker&)> check;
    };
    const Query queries[] = {
        {"GetInfo",
            [](const SpellChecker& c) {
                DictionaryInfo info = Filled(42);
                EXPECT_EQ(c.GetInfo(info), SpellChecker::scrFILE_ERR_OPEN);
                EXPECT_EQ(info.shortest, 42u);
                EXPECT_EQ(info.longest, 42u);
                EXPECT_EQ(info.count, 42u);
            }},
        {"SpellCheck",
            [](const SpellChecker& c) {
                EXPECT_EQ(c.SpellCheck("zebra"), SpellChecker::scrFILE_ERR_OPEN);
            }},
        {"WordLengths",
            [](const SpellChecker& c) {
                std::vector<std::size_t> lengths {1, 2, 3, 4, 5, 6, 7, 8};
                const std::vector<std::size_t> before = lengths;
                EXPECT_EQ(c.WordLengths(lengths, 7), SpellChecker::scrFILE_ERR_OPEN);
                EXPECT_EQ(lengths, before);
            }},
        {"WordsStartingWith",
            [](const SpellChecker& c) {
                int count = 17;
                EXPECT_EQ(c.WordsStartingWith('a', count), SpellChecker::scrFILE_ERR_OPEN);
                EXPECT_EQ(count, 0);
            }},
        {"AcronymToWord",
            [](const SpellChecker& c) {
                std::vector<std::string> words {"kept"};
                EXPECT_EQ(c.AcronymToWord("at", words, 0), SpellChecker::scrFILE_ERR_OPEN);
                EXPECT_EQ(words, (std::vector<std::string> {"kept"}));
            }},
    };
    for (const Query& query : queries) {
        SCOPED_TRACE(query.name);
        FifoFeeder feeder(fifo, FifoFeeder::kHoldItOpen, fail_after_first_block);
        query.check(checker);
        feeder.Join();
        EXPECT_TRUE(feeder.Fed()) << "the query's read was not made to fail after the first block";
    }
#endif
}

// The dictionary's descriptor is not handed on to a program that another
// thread starts while a query reads. The query here waits on a FIFO; a child
// started meanwhile must not find the query's descriptor among its own,
// while it does find the feeder's, which is inherited on purpose to show
// that the child can see descriptors at all. Under an emulator the child's
// shell may run natively or emulated; either way a descriptor keeps its
// number in it, and `test -p` asks for a FIFO, so that a file the emulator
// opens for itself at the freed number does not count.
TEST(Dictionary, ChildProcessesDoNotInheritItsDescriptor)
{
#if !defined(LEXORIN_TEST_POSIX)
    GTEST_SKIP() << "no fork and exec here";
#else
    struct stat fds;
    if (stat("/dev/fd", &fds) != 0)
        GTEST_SKIP() << "no /dev/fd here to look at a child's descriptors";
    TempDir dir;
    const std::string fifo = dir.Path("dictionary");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    const SpellChecker checker(fifo);

    int child = -1;
    FifoFeeder feeder(fifo, FifoFeeder::kEndTheFile, [&](int fd, int query_fd) {
        child = RunShell("test -p /dev/fd/$1 || exit 2; test -p /dev/fd/$2 && exit 1; exit 0",
            {std::to_string(fd), std::to_string(query_fd)});
        return FifoFeeder::WriteAll(fd, "apple\nbanana\n");
    });
    DictionaryInfo info = Filled(0);
    EXPECT_EQ(checker.GetInfo(info), SpellChecker::scrFILE_OK);
    feeder.Join();
    EXPECT_TRUE(feeder.Fed());
    EXPECT_EQ(info.count, 2u);
    EXPECT_EQ(child, 0) << "1: the child has the dictionary open, 2: the child cannot see its "
                           "inherited descriptor, -1: the child did not run or end";
#endif
}

// The result codes are part of the library's binary interface: a program
// built against an older header compares the numbers it was compiled with.
// The ABI check of the package build pins them too, but only there; a
// renumbering must fail in every build.
TEST(Results, CodesKeepTheirNumbers)
{
    struct Code {
        const char* name;
        SpellChecker::SCResult value;
        int number;
    };
    const Code codes[] = {
        {"scrFILE_OK", SpellChecker::scrFILE_OK, -10},
        {"scrFILE_ERR_OPEN", SpellChecker::scrFILE_ERR_OPEN, -20},
        {"scrWORD_OK", SpellChecker::scrWORD_OK, 10},
        {"scrWORD_BAD", SpellChecker::scrWORD_BAD, 20},
    };
    for (const Code& code : codes) {
        SCOPED_TRACE(code.name);
        EXPECT_EQ(static_cast<int>(code.value), code.number);
    }
    // The enumeration is passed and returned as a 32-bit integer.
    EXPECT_EQ(sizeof(SpellChecker::SCResult), 4u);
}
