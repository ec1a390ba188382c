/*
 * Bounds-checked seeking and reading over memory or an open file: a refused Seek leaves pos_
 * unchanged, and Read may return fewer bytes than asked near the end.
 */
#include "archive_source.h"

#include <cstring>

#include "file_system.h"

bool MemorySource::Seek(uint64_t position)
{
    if (position > size_) return false;
    pos_ = static_cast<size_t>(position);
    return true;
}

size_t MemorySource::Read(void* out, size_t n)
{
    // Seek refuses positions beyond size_, so this subtraction cannot wrap.
    size_t take = n < size_ - pos_ ? n : size_ - pos_;
    if (take) std::memcpy(out, data_ + pos_, take);
    pos_ += take;
    return take;
}

FileSource::FileSource(std::FILE* file) : file_(file)
{
    valid_ = file_ && FileSize(file_, size_) && SeekFile(file_, 0);
}

bool FileSource::Seek(uint64_t position)
{
    if (!valid_ || position > size_ || !SeekFile(file_, position)) return false;
    pos_ = position;
    return true;
}

size_t FileSource::Read(void* out, size_t n)
{
    if (!valid_) return 0;
    size_t got = std::fread(out, 1, n, file_);
    pos_ += got;
    return got;
}
