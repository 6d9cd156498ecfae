// libFuzzer target for ruvane's scan: the fuzzer chooses the checks, the
// switches, the kind of input (a regular file, or a pipe opened by name) and
// how many bytes each read brings; the whole output of the check must equal
// what a plain line-by-line reference writes for the same bytes.  Every line
// scan kernel this CPU runs must also count the input's whole lines as the
// plain kernel does.
//
// The target is linked with reads wrapped (-Wl,--wrap=read) so that reads
// end anywhere, and the scan is built with a tiny read buffer so that short
// inputs hold lines that outgrow it.
#include "lines.h"
#include "ruvane.h"
#include "writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

extern "C" ssize_t __real_read(int fd, void* buf, size_t n);

namespace {

uint32_t gSeed; // chooses the size of every read

uint32_t next_random()
{
    gSeed = gSeed * 1103515245u + 12345u;
    return gSeed >> 8;
}

std::string num(uint64_t v, int width)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%*llu", width, static_cast<unsigned long long>(v));
    return buf;
}

// What the check writes, worked out one line at a time.
std::string reference(const std::string& data, const std::string& name, bool tabs, uint64_t limit,
    bool verbose, bool color, bool header)
{
    std::string out;
    bool named = false;
    auto report = [&](const char* esc, const std::string& text) {
        if (color)
            out += esc;
        if (header && !named) {
            out += name + ":\n";
            named = true;
        }
        out += text;
        if (color)
            out += "\33[0m";
        out += "\n";
    };
    std::string long_reports;
    uint64_t line = 0, tab_total = 0, long_count = 0, longest = 0, longest_line = 0;
    for (size_t pos = 0; pos < data.size();) {
        size_t lf = data.find('\n', pos);
        size_t end = lf == std::string::npos ? data.size() : lf;
        std::string text = data.substr(pos, end - pos);
        text = text.substr(0, text.find('\0'));
        line++;
        uint64_t k = 0;
        for (char c : text)
            k += c == '\t';
        if (tabs) {
            tab_total += k;
            if (verbose && k != 0)
                report("\33[0;32;40m",
                    "#" + num(line, 3) + ": (tabs:" + num(k, 2) + ") |" + text + "|");
        }
        if (limit != 0 && text.size() > limit) {
            long_count++;
            if (text.size() > longest) {
                longest = text.size();
                longest_line = line;
            }
        }
        pos = end + 1;
    }
    if (tab_total != 0)
        report("\33[1;37;41m",
            "*****  TABS IN USE  *****: Number of tabs in the file is " + num(tab_total, 0) + ".");
    if (verbose && limit != 0) {
        line = 0;
        for (size_t pos = 0; pos < data.size();) {
            size_t lf = data.find('\n', pos);
            size_t end = lf == std::string::npos ? data.size() : lf;
            std::string text = data.substr(pos, end - pos);
            text = text.substr(0, text.find('\0'));
            line++;
            if (text.size() > limit)
                report("\33[0;35;40m",
                    "#" + num(line, 3) + ": (" + num(text.size(), 3) + ") |" + text + "|");
            pos = end + 1;
        }
    }
    if (long_count != 0)
        report("\33[1;37;41m",
            "***** LINE TOO LONG *****: " +
                (long_count == 1 ? std::string("1 line") : num(long_count, 0) + " lines") +
                " longer than " + num(limit, 0) + ". Longest line is " + num(longest_line, 0) +
                " at " + num(longest, 0) + " chars.");
    return out;
}

std::string slurp(int fd)
{
    std::string s;
    char buf[4096];
    ssize_t n;
    lseek(fd, 0, SEEK_SET);
    while ((n = __real_read(fd, buf, sizeof buf)) > 0)
        s.append(buf, static_cast<size_t>(n));
    return s;
}

// The whole lines of data, through every usable kernel and the plain one.
void check_kernels(const std::string& data, uint64_t limit)
{
    size_t n = data.rfind('\n');
    if (n == std::string::npos)
        return;
    n++;
    LineCounts want = {};
    bool ok = scan_lines_plain(data.data(), n, limit, &want);
    for (const Kernel& k : usable_kernels()) {
        LineCounts got = {};
        if (k.fn(data.data(), n, limit, &got) != ok)
            abort();
        if (ok &&
            (got.lines != want.lines || got.tabs != want.tabs ||
                got.long_count != want.long_count || got.longest != want.longest ||
                got.longest_line != want.longest_line))
            abort();
    }
}

} // namespace

// Every read of the program comes through here and brings 1 to 97 bytes, or
// 1 to 4096 now and then.
extern "C" ssize_t __wrap_read(int fd, void* buf, size_t n)
{
    uint32_t r = next_random();
    size_t most = (r & 7) == 0 ? 1 + (r >> 3) % 4096 : 1 + (r >> 3) % 97;
    return __real_read(fd, buf, n < most ? n : most);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Header: one byte of switches, one of the limit, one of the read seed.
    if (size < 3 || size > 60000)
        return 0;
    const uint8_t flags = data[0];
    const bool tabs = flags & 1;
    const bool verbose = flags & 2;
    const bool color = flags & 4;
    const bool header = flags & 8;
    const bool piped = flags & 16;
    int limit = (flags & 32) ? data[1] % 100 : 0;
    if (!tabs && limit == 0)
        limit = 1 + data[1] % 20;
    gSeed = data[2];
    const std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);

    char in_path[] = "/tmp/ruvane_fuzz_in.XXXXXX";
    char out_path[] = "/tmp/ruvane_fuzz_out.XXXXXX";
    int in = mkstemp(in_path);
    int out = mkstemp(out_path);
    if (in < 0 || out < 0)
        abort();
    unlink(out_path);
    std::string name = in_path;
    int fds[2] = {-1, -1};
    if (piped) {
        // The bytes fit in the pipe, so no writer has to run beside the scan.
        if (pipe(fds) != 0 || fcntl(fds[1], F_SETPIPE_SZ, 1 << 17) < static_cast<int>(bytes.size()))
            abort();
        if (!bytes.empty() &&
            write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            abort();
        close(fds[1]);
        name = "/dev/fd/" + std::to_string(fds[0]);
    } else if (!bytes.empty() &&
        write(in, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
        abort();
    }

    outflush();
    int saved = dup(STDOUT_FILENO);
    dup2(out, STDOUT_FILENO);
    int r = ruvane(name.c_str(), tabs, limit, verbose, color, header);
    outflush();
    dup2(saved, STDOUT_FILENO);
    close(saved);

    std::string got = slurp(out);
    std::string want =
        reference(bytes, name, tabs, static_cast<uint64_t>(limit), verbose, color, header);
    if (got != want || r == 4)
        abort();
    check_kernels(bytes, limit != 0 ? static_cast<uint64_t>(limit) : UINT64_MAX);
    close(in);
    close(out);
    unlink(in_path);
    if (piped)
        close(fds[0]);
    return 0;
}
