// The loop that every read and write of pelkin goes through, driven by a
// scripted stand-in for the system call: a write that takes nothing, which no
// real file gives on demand, and signals cutting calls short.
#include "retry.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace {

// One answer of the stand-in: what the call returns, and the errno it leaves
// when that is -1.
struct Step {
    ssize_t result;
    int error;
};

const Step kInterrupted {-1, EINTR};
const Step kBroken {-1, EIO};

Step takes(ssize_t n)
{
    return {n, 0};
}

// Answers each call with the next step of its script. A call past the end
// fails with EIO, so that a loop that should have stopped ends all the same
// and the count of calls tells on it.
class Script {
public:
    explicit Script(std::vector<Step> steps)
        : steps_(std::move(steps))
    {
    }

    ssize_t next()
    {
        ++calls_;
        if (calls_ > steps_.size()) {
            errno = EIO;
            return -1;
        }
        const Step& s = steps_[calls_ - 1];
        if (s.result < 0)
            errno = s.error;
        return s.result;
    }

    std::size_t calls() const
    {
        return calls_;
    }

    std::size_t steps() const
    {
        return steps_.size();
    }

    // The bytes that the steps up to the first failure or empty write take.
    std::size_t taken_by_script() const
    {
        std::size_t sum = 0;
        for (const Step& s : steps_) {
            if (s.result == 0 || (s.result < 0 && s.error != EINTR))
                break;
            if (s.result > 0)
                sum += static_cast<std::size_t>(s.result);
        }
        return sum;
    }

private:
    std::vector<Step> steps_;
    std::size_t calls_ = 0;
};

TEST(PutAll, StopsAtAnEmptyOrFailedWriteAndRetriesInterruptedOnes)
{
    const std::string data = "0123456789";
    const struct {
        const char* what;
        std::vector<Step> steps;
        bool ok;
    } cases[] = {
        {"takes nothing", {takes(0)}, false},
        {"takes part, then nothing", {takes(4), takes(0)}, false},
        {"interrupted, then takes nothing", {kInterrupted, takes(0)}, false},
        {"fails", {takes(3), kBroken}, false},
        {"interrupted twice, then takes all", {kInterrupted, kInterrupted, takes(10)}, true},
        {"takes it in pieces", {takes(2), kInterrupted, takes(5), takes(3)}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Script script(k.steps);
        std::string taken;
        bool misaimed = false;
        const bool ok = put_all(
            [&](const char* p, std::size_t n) {
                // Each call must ask for exactly the bytes not yet taken.
                misaimed |= p != data.data() + taken.size() || n != data.size() - taken.size();
                const ssize_t r = script.next();
                if (r > 0)
                    taken.append(p, static_cast<std::size_t>(r));
                return r;
            },
            data.data(), data.size());
        EXPECT_EQ(ok, k.ok);
        EXPECT_EQ(script.calls(), script.steps()) << "called again after it should have stopped";
        EXPECT_FALSE(misaimed);
        EXPECT_EQ(taken, data.substr(0, script.taken_by_script()));
        EXPECT_EQ(taken == data, k.ok) << "success is all bytes taken";
    }
}

TEST(PutAll, NothingToWriteMakesNoCall)
{
    Script script({});
    EXPECT_TRUE(put_all([&](const char*, std::size_t) { return script.next(); }, "", 0));
    EXPECT_EQ(script.calls(), 0u);
}

// Reads go through the same loop, with a count of the interruptions: the
// tests of signals rely on it to know that theirs reached a waiting read.
TEST(RetryInterrupted, RetriesOnlyInterruptedCallsAndCountsThem)
{
    const struct {
        const char* what;
        std::vector<Step> steps;
        unsigned interruptions;
    } cases[] = {
        {"brings bytes", {takes(7)}, 0},
        {"ends", {takes(0)}, 0},
        {"fails", {kBroken}, 0},
        {"interrupted twice, then brings bytes", {kInterrupted, kInterrupted, takes(7)}, 2},
        {"interrupted, then fails", {kInterrupted, kBroken}, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Script script(k.steps);
        unsigned counted = 0;
        const ssize_t r = retry_interrupted([&] { return script.next(); }, [&] { ++counted; });
        const int error = errno;
        const Step& last = k.steps.back();
        EXPECT_EQ(r, last.result);
        if (last.result < 0) {
            EXPECT_EQ(error, last.error);
        }
        EXPECT_EQ(counted, k.interruptions);
        EXPECT_EQ(script.calls(), script.steps());
    }
}

} // namespace
