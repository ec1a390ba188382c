/*
 * Keeps one stdio stream per object and lets it be opened only when no conflicting use of the file
 * is known. The two public openers drop the previous file and go through Open, which on Windows
 * hands the exclusion to the share mode and elsewhere records the file in a process-wide set
 * guarded by a mutex. Close takes that record out again, so the object has to remember the
 * identity it was opened with. Reading, writing and seeking then work on the stream alone, without
 * the lock.
 */
#include "objects/desktop/encryption/deny_write_file.h"

#include "file_system.h"

#ifdef _WIN32
#include <io.h>
#include <share.h>
#else
#include <fcntl.h>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#endif

#ifdef _WIN32

bool DenyWriteFile::Open(const std::string& path, bool writing)
{
    file_ = _fsopen(path.c_str(), writing ? "wb" : "rb", _SH_DENYWR);
    writing_ = writing;
    return file_ != nullptr;
}

bool DenyWriteFile::SetLength(uint64_t length)
{
    return file_ && std::fflush(file_) == 0 && _chsize_s(_fileno(file_), static_cast<__int64>(length)) == 0;
}

bool DenyWriteFile::Close()
{
    if (!file_) return true;
    bool written = std::fclose(file_) == 0;
    file_ = nullptr;
    return written;
}

#else

// Every file this class holds open in the process: (device, inode, writing).
namespace {
using OpenEntry = std::tuple<uint64_t, uint64_t, bool>;
std::mutex open_files_lock;
std::multiset<OpenEntry> open_files;

// Writes are denied by every open file, so a file opened for writing may not
// be open at all, and one opened for reading may not be open for writing.
bool Conflicts(uint64_t device, uint64_t inode, bool writing)
{
    // Tuples sort by device, inode and then the flag, false before true, so these two bounds
    // enclose all entries of one file, readers first.
    auto first = open_files.lower_bound(OpenEntry(device, inode, false));
    auto end = open_files.upper_bound(OpenEntry(device, inode, true));
    for (auto it = first; it != end; ++it)
        if (writing || std::get<2>(*it)) return true;
    return false;
}
}  // namespace

bool DenyWriteFile::Open(const std::string& path, bool writing)
{
    // Opened without truncation first, so a refused file is left untouched.
    int fd = ::open(path.c_str(), writing ? O_WRONLY | O_CREAT : O_RDONLY, 0666);
    if (fd < 0) return false;
    struct stat info;
    // Held from the check to the insert; otherwise two threads could both pass Conflicts for one
    // file before either is listed.
    std::lock_guard<std::mutex> hold(open_files_lock);
    // The order matters: ftruncate comes last, after the conflict check has passed. Folders are
    // refused by hand because a read-only open accepts them.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode) ||
        Conflicts(static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), writing) ||
        (writing && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return false;
    }
    // fdopen does not truncate, even with "wb". Once it succeeds the stream owns the descriptor;
    // until then it has to be closed here.
    file_ = ::fdopen(fd, writing ? "wb" : "rb");
    if (!file_) {
        ::close(fd);
        return false;
    }
    writing_ = writing;
    device_ = static_cast<uint64_t>(info.st_dev);
    inode_ = static_cast<uint64_t>(info.st_ino);
    open_files.insert(OpenEntry(device_, inode_, writing_));
    return true;
}

bool DenyWriteFile::SetLength(uint64_t length)
{
    return file_ && std::fflush(file_) == 0 && ::ftruncate(::fileno(file_), static_cast<off_t>(length)) == 0;
}

bool DenyWriteFile::Close()
{
    if (!file_) return true;
    // Buffered bytes may reach the file only now, so a full disk can first show here. The entry
    // stays listed until the stream is closed.
    bool written = std::fclose(file_) == 0;
    file_ = nullptr;
    std::lock_guard<std::mutex> hold(open_files_lock);
    auto it = open_files.find(OpenEntry(device_, inode_, writing_));
    // Erasing by iterator removes one entry; erasing by value would also drop those of other
    // readers of the same file.
    if (it != open_files.end()) open_files.erase(it);
    return written;
}

#endif

bool DenyWriteFile::OpenForReading(const std::string& path)
{
    // Without this, reopening the same path for writing would conflict with the object's own
    // entry.
    Close();
    return Open(path, false);
}

bool DenyWriteFile::CreateForWriting(const std::string& path)
{
    Close();
    return Open(path, true);
}

size_t DenyWriteFile::Read(void* buffer, size_t count)
{
    if (!file_) return 0;
    size_t filled = 0;
    while (filled < count) {
        size_t n = std::fread(static_cast<char*>(buffer) + filled, 1, count - filled, file_);
        if (n == 0) break;
        filled += n;
    }
    return filled;
}

// A closed object counts as failed, so a Read that gave 0 for lack of a file is not mistaken for
// the end of one.
bool DenyWriteFile::Failed() const { return !file_ || std::ferror(file_) != 0; }

bool DenyWriteFile::Write(const void* data, size_t count)
{
    return file_ && std::fwrite(data, 1, count, file_) == count;
}

bool DenyWriteFile::Seek(uint64_t position) { return file_ && SeekFile(file_, position); }

bool DenyWriteFile::Length(uint64_t& length) { return file_ && FileSize(file_, length); }
