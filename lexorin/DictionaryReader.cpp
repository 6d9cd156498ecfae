#include "DictionaryReader.h"

#include <cerrno>

#include <sys/types.h>
#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#endif

// A dictionary of 2 GiB or more opens only with 64-bit file offsets, which the
// build asks for: on a 32-bit system fopen and open would otherwise fail with
// EOVERFLOW, and GetInfo would say the file cannot be opened.
static_assert(sizeof(off_t) >= 8, "Lexorin needs 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace PX482 {
namespace detail {

namespace {

// Opens the dictionary for reading with close-on-exec set from the start: a
// program that another thread of the caller starts while a query reads must
// not inherit the dictionary's descriptor, and a flag set after the open
// would leave a moment in which such a start takes it along.
std::FILE* OpenClosedOnExec(const std::string& path)
{
#if defined(__linux__) && !TEXTKIT_POSIX_ONLY
    // glibc and musl both know the "e" mode letter, which opens with
    // O_CLOEXEC.
    return std::fopen(path.c_str(), "rbe");
#elif (defined(__unix__) || defined(__APPLE__)) && defined(O_CLOEXEC)
    // Not every C library takes "e" (macOS's is not sure to), but open(2)
    // takes O_CLOEXEC on every POSIX system of today, and fdopen wraps the
    // descriptor in a stream. The build's 64-bit offsets reach open as they
    // reach fopen.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr)
        close(fd);
    return file;
#else
    // Elsewhere the standard library's plain open is all there is.
    return std::fopen(path.c_str(), "rb");
#endif
}

} // namespace

DictionaryReader::DictionaryReader(std::size_t block, const ScanKernel& kernel)
    : block_(block == 0 ? 1 : block)
    , kernel_(kernel)
    , file_(nullptr)
    , size_(0)
    , failed_(false)
{
}

DictionaryReader::~DictionaryReader()
{
    if (file_ != nullptr)
        std::fclose(file_);
}

bool DictionaryReader::Open(const std::string& path)
{
    file_ = OpenClosedOnExec(path);
    if (file_ == nullptr)
        return false;
    // Every read asks for a whole block, so stdio's own buffer would only
    // add a copy.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buffer_.reset(new char[block_]);
    if (!Read() && failed_) {
        std::fclose(file_);
        file_ = nullptr;
        return false;
    }
    return true;
}

bool DictionaryReader::Read()
{
    size_ = 0;
    for (;;) {
        errno = 0;
        size_ += std::fread(buffer_.get() + size_, 1, block_ - size_, file_);
        if (size_ == block_ || std::ferror(file_) == 0)
            break;
        // fread gives up on a read that a signal interrupted (a handler
        // installed without SA_RESTART), and such a short block would end the
        // scan early: clear the error and read on. Any other error means the
        // rest of the file cannot be had, and a scan that went on as if the
        // file ended there would answer for part of it.
        if (errno != EINTR) {
            failed_ = true;
            size_ = 0;
            return false;
        }
        std::clearerr(file_);
    }
    return size_ != 0;
}

} // namespace detail
} // namespace PX482
