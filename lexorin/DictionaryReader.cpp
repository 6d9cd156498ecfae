#include "DictionaryReader.h"

#include <cerrno>

#include <sys/types.h>

// A dictionary of 2 GiB or more opens only with 64-bit file offsets, which the
// build asks for: on a 32-bit system fopen would otherwise fail with
// EOVERFLOW, and GetInfo would say the file cannot be opened.
static_assert(sizeof(off_t) >= 8, "Lexorin needs 64-bit file offsets (_FILE_OFFSET_BITS=64)");

namespace PX482 {
namespace detail {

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
    file_ = std::fopen(path.c_str(), "rb");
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
