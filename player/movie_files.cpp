/*
 * Decides whether a path is a movie and reads its header values. File access goes through one
 * helper that opens the file, passes it to a callback as a source and closes it again. An appended
 * movie is located from the end of the source and then read through a window, with offsets counted
 * from the movie's own start.
 */
#include "movie_files.h"

#include <cctype>
#include <cstdio>

#include "byte_stream.h"
#include "file_system.h"

// The suffix must be given in lower case, as only the text is folded.
static bool EndsWithIgnoringCase(const std::string& text, const char* suffix)
{
    size_t n = std::char_traits<char>::length(suffix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - n + i])) != suffix[i]) return false;
    return true;
}

bool LocateAppendedMovie(ArchiveSource& source, uint64_t& offset, uint64_t& length, bool check_length)
{
    uint64_t size = source.Size();
    uint8_t tail[4], head[8];
    if (size < 8 || !source.Seek(size - 4) || source.Read(tail, 4) != 4) return false;
    length = LoadU32(tail);
    if (length > size - 8) return false;
    // With a size of 1000 and a stored length of 200 the movie starts at 792, the 32-bit value at
    // 992 and the length at 996. The check above keeps this subtraction from wrapping. Both
    // outputs may be set even when the result is false.
    offset = size - 8 - length;
    if (!source.Seek(offset) || source.Read(head, 8) != 8) return false;
    if (head[1] != 'W' || head[2] != 'S') return false;
    // A compressed movie's header holds its inflated length, which cannot be compared with the
    // bytes stored here.
    if (head[0] == 'C') return true;
    return head[0] == 'F' && (!check_length || LoadU32(head + 4) == length);
}

// The callback is a plain function pointer, so a lambda passed here cannot capture; its state
// travels in context.
static bool WithFileSource(const std::string& path, bool (*use)(ArchiveSource&, void*), void* context)
{
    std::FILE* file = OpenFileForReading(path);
    if (!file) return false;
    FileSource source(file);
    bool result = source.Valid() && use(source, context);
    std::fclose(file);
    return result;
}

bool HasAppendedMovie(const std::string& path)
{
    return WithFileSource(
        path,
        [](ArchiveSource& source, void*) {
            uint64_t offset, length;
            return LocateAppendedMovie(source, offset, length, true);
        },
        nullptr);
}

bool IsMovieFile(const std::string& path)
{
    return EndsWithIgnoringCase(path, ".swf") || (EndsWithIgnoringCase(path, ".exe") && HasAppendedMovie(path));
}

void ReadMovieInfo(const std::string& path, MovieInfo& info)
{
    info = MovieInfo();
    WithFileSource(
        path,
        [](ArchiveSource& source, void* context) {
            MovieInfo& out = *static_cast<MovieInfo*>(context);
            MovieFileReader reader;
            reader.Attach(&source);
            // An executable fails the signature test before out is touched, and only then is its
            // end searched.
            if (reader.ReadInfo(out)) return true;
            uint64_t offset, length;
            if (!LocateAppendedMovie(source, offset, length, false)) return false;
            SourceWindow movie(source, offset, length);
            reader.Attach(&movie);
            return reader.ReadInfo(out);
        },
        &info);
}

void GetMovieSize(const std::string& path, int& width, int& height)
{
    // Stays 0 by 0 when no movie can be read.
    MovieInfo info;
    ReadMovieInfo(path, info);
    width = info.right - info.left;
    height = info.bottom - info.top;
}
