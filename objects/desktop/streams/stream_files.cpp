/*
 * Turns script strings into names and modes for fopen, moves whole files in and out of memory, and
 * gives the 64-bit file calls one name on each platform. FileStream passes a name through
 * stream_file_name and a mode text through stream_open_mode before it opens anything. Telling and
 * seeking act on the runtime's stream, while length and truncation go to the descriptor beneath it
 * and so bypass its buffer.
 */
#include "objects/desktop/streams/stream_files.h"

#include <cstring>

#include "objects/desktop/host_text.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

bool stream_file_name(ScriptVM* vm, const ScriptValue& value, std::string* name)
{
    if (value.tag != TagString || value.u.s->length == 0) return false;
    for (uint32_t i = 0; i < value.u.s->length; ++i)
        if (value.u.s->text[i] == 0) return false;
    *name = host_text_to_ansi(vm, value);
    return !name->empty();
}

bool stream_write_file(const std::string& name, const void* bytes, size_t size)
{
    UniqueFile file(std::fopen(name.c_str(), "wb"));
    if (!file) return false;
    bool ok = size == 0 || std::fwrite(bytes, 1, size, file.get()) == size;
    // release keeps UniqueFile from closing the file a second time. fclose stands first so that it
    // runs even after a short write, and its result counts because buffered bytes may reach the
    // file only then.
    return std::fclose(file.release()) == 0 && ok;
}

bool stream_read_file(const std::string& name, std::vector<uint8_t>* bytes)
{
    UniqueFile file(std::fopen(name.c_str(), "rb"));
    if (!file) return false;
    bytes->clear();
    uint8_t piece[65536];
    size_t got;
    while ((got = std::fread(piece, 1, sizeof piece, file.get())) > 0) bytes->insert(bytes->end(), piece, piece + got);
    // After a read error the vector still holds the bytes gathered so far.
    return !std::ferror(file.get());
}

bool stream_open_mode(const std::string& requested, std::string* mode)
{
    mode->clear();
    bool binary = false;
    // "rt+" comes out as "rb+" and "rbt" as "rb"; a plain "r" gets its b after the loop.
    for (char c : requested) {
        if (c != 'b' && c != 't') *mode += c;
        else if (!binary) *mode += 'b';
        binary = binary || c == 'b' || c == 't';
    }
    if (!binary) *mode += 'b';
    if ((*mode)[0] == 0 || std::strchr("rwa", (*mode)[0]) == nullptr) return false;
    for (size_t i = 1; i < mode->size(); ++i) {
        char c = (*mode)[i];
        // strchr also matches the terminating zero, so a NUL inside the mode needs its own test.
        if (c == 0 || std::strchr("+bcnNSRTD", c) == nullptr) return false;
        if (mode->find(c, i + 1) != std::string::npos) return false;
    }
    return true;
}

#if defined(_WIN32)

int64_t file_tell(std::FILE* file) { return _ftelli64(file); }
// The 64-bit seek goes through fsetpos on some runtimes, which leaves the
// end-of-file indicator set; a seek must clear it as fseek does.
bool file_seek(std::FILE* file, int64_t position)
{
    if (_fseeki64(file, position, SEEK_SET) != 0) return false;
    std::clearerr(file);
    return true;
}

int64_t file_length(std::FILE* file) { return _filelengthi64(_fileno(file)); }
bool file_truncate(std::FILE* file, int64_t length) { return _chsize_s(_fileno(file), length) == 0; }

#else

int64_t file_tell(std::FILE* file) { return ftello(file); }
bool file_seek(std::FILE* file, int64_t position) { return fseeko(file, (off_t)position, SEEK_SET) == 0; }

int64_t file_length(std::FILE* file)
{
    struct stat info;
    return fstat(fileno(file), &info) == 0 ? (int64_t)info.st_size : -1;
}

bool file_truncate(std::FILE* file, int64_t length) { return ftruncate(fileno(file), (off_t)length) == 0; }

#endif
