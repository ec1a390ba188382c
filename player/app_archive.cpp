/*
 * Finds and unpacks files appended to an executable by walking a tree of length-prefixed entries.
 * ExtractFromArchive opens the file and LocateAppArchive reads the trailer;
 * ExtractFromLocatedArchive then descends one path name at a time with FindArchiveEntry and passes
 * the match to ExtractArchiveFile or ExtractArchiveFolder. They share the source's position: a
 * header read leaves it at the payload, where the next step starts. The running count left shrinks
 * alongside and keeps entries inside their enclosing folder.
 */
#include "app_archive.h"

#include <zlib.h>

#include <cctype>
#include <cstring>
#include <vector>

#include "byte_stream.h"
#include "file_system.h"
#include "player_exceptions.h"
#include "text_codec.h"
#include "work_folder.h"

namespace {

bool ReadU32(ArchiveSource& source, uint32_t& value)
{
    uint8_t b[4];
    if (source.Read(b, 4) != 4) return false;
    value = LoadU32(b);
    return true;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // tolower is undefined for negative values other than EOF, hence unsigned char.
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y && std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

// Reads a counted name of at most `left` bytes (count included) and
// subtracts what it took. The name is converted into a 260-byte buffer.
bool ReadCountedName(ArchiveSource& source, uint64_t& left, std::string& name)
{
    uint32_t count;
    if (left < 4 || !ReadU32(source, count)) return false;
    left -= 4;
    // Widened before doubling: in 32 bits a count of 0x80000000 would wrap to 0 and pass the check
    // below. A count of 6 takes 12 bytes, so left drops by 16 in all.
    uint64_t bytes = static_cast<uint64_t>(count) * 2;
    if (bytes > left) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(bytes));
    if (bytes && source.Read(raw.data(), raw.size()) != raw.size()) return false;
    left -= bytes;
    std::u16string units;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) {
        char16_t unit = static_cast<char16_t>(LoadU16(&raw[i]));
        if (unit == 0) break;
        units.push_back(unit);
    }
    name = AnsiFromUtf16Truncated(units, 260);
    return true;
}

// Reads kind, name and payload size; true only when the whole entry fits in
// `left`, which then counts the size field and payload still ahead.
bool ReadEntryHeader(ArchiveSource& source, uint64_t& left, uint32_t& kind, std::string& name, uint64_t& size)
{
    if (left <= 4 || !ReadU32(source, kind)) return false;
    left -= 4;
    if (!ReadCountedName(source, left, name)) return false;
    uint32_t size32;
    if (left < 4 || !ReadU32(source, size32)) return false;
    size = size32;
    // left still includes the size field, hence the 4. From left = 100, the kind and a six-unit
    // name leave 80, so a payload of up to 76 fits.
    return size + 4 <= left;
}

bool SkipPayload(ArchiveSource& source, uint64_t size) { return source.Seek(source.Position() + size); }

// Deletes a file being written unless it is released as finished.
class PartialFile {
public:
    PartialFile(std::FILE* file, std::string path) : file_(file), path_(std::move(path)) {}
    ~PartialFile()
    {
        // Closed before removal, because Windows normally refuses to delete an open file. Close()
        // nulls file_, which prevents a second fclose.
        if (file_) std::fclose(file_);
        if (!finished_) RemoveFile(path_);
    }
    std::FILE* get() const { return file_; }
    bool Close()
    {
        bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        return ok;
    }
    void Finish() { finished_ = true; }

private:
    std::FILE* file_;
    std::string path_;
    bool finished_ = false;
};

class InflateStream {
public:
    InflateStream()
    {
        // Zeroed allocator fields make zlib use its own allocator. If inflateInit fails, the
        // constructor throws and the destructor does not run, so inflateEnd never sees a stream
        // that was not set up.
        std::memset(&z_, 0, sizeof z_);
        int rc = inflateInit(&z_);
        if (rc != Z_OK) throw CZipException(rc);
    }
    ~InflateStream() { inflateEnd(&z_); }
    z_stream* get() { return &z_; }

private:
    z_stream z_;
};

}  // namespace

bool LocateAppArchive(ArchiveSource& source, ArchiveRoot& root)
{
    uint64_t file_size = source.Size();
    uint32_t length, present;
    if (file_size < 8 || !source.Seek(file_size - 8) || !ReadU32(source, length) || !ReadU32(source, present))
        return false;
    // This bound keeps the next subtraction from wrapping. In a 1000-byte file with length 200,
    // the trailer starts at 992 and the archive at 792.
    if (present == 0 || length > file_size - 8) return false;
    uint64_t start = file_size - 8 - length;
    uint64_t left = length;
    uint8_t magic[4];
    uint32_t version;
    // The four bytes compared include the literal's terminating NUL.
    if (!source.Seek(start) || left < 8 || source.Read(magic, 4) != 4 || std::memcmp(magic, "QAF", 4) != 0 ||
        !ReadU32(source, version) || version == 0)
        return false;
    left -= 8;
    std::string root_name;
    uint32_t root_size;
    if (!ReadCountedName(source, left, root_name) || !EqualIgnoringCase(root_name, "Application")) return false;
    if (left < 4 || !ReadU32(source, root_size)) return false;
    left -= 4;
    root.entries_start = source.Position();
    root.entries_size = root_size < left ? root_size : left;
    return true;
}

// Among duplicate names the first match wins. On a match left still counts that entry's size field
// and payload, so a caller that descends must replace it with size.
int FindArchiveEntry(ArchiveSource& source, const std::string& name, uint64_t& size, uint64_t& left)
{
    while (left > 4) {
        uint32_t kind;
        std::string entry_name;
        uint64_t entry_size;
        if (!ReadEntryHeader(source, left, kind, entry_name, entry_size)) return -1;
        if (IsSafeEntryName(entry_name) && EqualIgnoringCase(entry_name, name)) {
            size = entry_size;
            // Non-zero kinds become 1, so a stored 0xFFFFFFFF cannot be mistaken for the -1 that
            // means not found.
            return kind == 0 ? kArchiveKindFile : 1;
        }
        if (!SkipPayload(source, entry_size)) return -1;
        left -= entry_size + 4;
    }
    return -1;
}

std::string ExtractArchiveFile(ArchiveSource& source, const std::string& target, uint64_t size)
{
    if (FileExists(target)) {
        SkipPayload(source, size);
        return target;
    }
    if (size < 4) return std::string();  // no room for the CRC: corrupt

    // Set up before the file is created, so a failure here leaves no file behind.
    InflateStream inflate_stream;
    z_stream* z = inflate_stream.get();
    std::FILE* file = CreateFileExclusive(target);
    if (!file) throw CKavBaseException();
    PartialFile out(file, target);

    uint8_t in_buffer[4096], out_buffer[4096];
    // The last 4 bytes are the CRC: a size of 5004 means 5000 compressed bytes, normally read as
    // 4096 and then 904.
    uint64_t compressed_left = size - 4;
    uLong crc = crc32(0, nullptr, 0);
    bool ended = false;
    while (compressed_left > 0) {
        size_t want = compressed_left < sizeof in_buffer ? static_cast<size_t>(compressed_left) : sizeof in_buffer;
        size_t got = source.Read(in_buffer, want);
        if (got == 0) break;
        compressed_left -= got;
        // Reading on until compressed_left is 0 brings the source to the stored CRC.
        if (ended) continue;  // bytes after the stream's end are skipped
        z->next_in = in_buffer;
        z->avail_in = static_cast<uInt>(got);
        // A full output buffer may mean more is pending, so inflate runs again. If the output
        // ended exactly there, that call can return Z_BUF_ERROR with nothing produced, which is
        // not a failure.
        do {
            z->next_out = out_buffer;
            z->avail_out = sizeof out_buffer;
            int rc = inflate(z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw CZipException(rc);
            size_t produced = sizeof out_buffer - z->avail_out;
            if (produced && std::fwrite(out_buffer, 1, produced, out.get()) != produced) throw CKavBaseException();
            crc = crc32(crc, out_buffer, static_cast<uInt>(produced));
            ended = rc == Z_STREAM_END;
        } while (!ended && z->avail_out == 0);
    }
    if (!ended) throw CZipException(Z_DATA_ERROR);  // truncated stream
    // fclose flushes buffered data, so a write error may show up only here.
    if (!out.Close()) throw CKavBaseException();
    uint32_t stored_crc;
    // Returning before Finish() makes out delete the file.
    if (!ReadU32(source, stored_crc) || stored_crc != static_cast<uint32_t>(crc)) return std::string();
    out.Finish();
    return target;
}

std::string ExtractArchiveFolder(ArchiveSource& source, const std::string& folder, uint64_t size, int depth)
{
    MakeDirectory(folder);
    uint64_t left = size;
    while (left > 4) {
        uint32_t kind;
        std::string name;
        uint64_t entry_size;
        if (!ReadEntryHeader(source, left, kind, name, entry_size)) break;
        uint64_t payload_start = source.Position();
        if (IsSafeEntryName(name)) {
            if (kind != 0) {
                // The first call has depth 0, so a folder at depth 64 still gets its files while
                // its subfolders are passed over.
                if (depth < kArchiveMaxDepth)
                    ExtractArchiveFolder(source, folder + name + kPathSeparator, entry_size, depth + 1);
            } else {
                ExtractArchiveFile(source, folder + name, entry_size);
            }
        }
        // Seeks from the saved start because the position varies here: a refused name leaves the
        // payload unread, and a file's extraction may stop early.
        if (!source.Seek(payload_start + entry_size)) break;
        left -= entry_size + 4;
    }
    return folder;
}

std::string ExtractFromLocatedArchive(ArchiveSource& source, const ArchiveRoot& root, const std::string& path,
                                      const std::string& extra_folder)
{
    try {
        MakeDirectory(extra_folder);
        std::string target = extra_folder;
        uint64_t left = root.entries_size;
        if (!source.Seek(root.entries_start)) return std::string();
        size_t begin = 0;
        // For "a\b.txt", a is found first and left becomes its size, so b.txt is searched for only
        // inside a, whose first entry is where the source already stands. Empty names from
        // leading, doubled or trailing separators are skipped; a path with no names unpacks the
        // whole root.
        while (begin <= path.size()) {
            size_t end = path.find_first_of("\\/", begin);
            if (end == std::string::npos) end = path.size();
            std::string name = path.substr(begin, end - begin);
            begin = end + 1;
            if (name.empty()) continue;
            uint64_t size = 0;
            int kind = FindArchiveEntry(source, name, size, left);
            if (kind < 0) return std::string();
            target += name;
            if (kind == kArchiveKindFile) return ExtractArchiveFile(source, target, size);
            target += kPathSeparator;
            MakeDirectory(target);
            left = size;
        }
        return ExtractArchiveFolder(source, target, left, 0);
    } catch (const CKavBaseException& e) {
        ReportException(e);
        return std::string();
    }
}

std::string ExtractFromArchive(const std::string& archive_file, const std::string& path)
{
    std::string file_name = archive_file.empty() ? OwnExecutablePath() : archive_file;
    if (file_name.empty()) return std::string();
    std::FILE* file = OpenFileForReading(file_name);
    ArchiveRoot root;
    if (!file) return FindBesideExe(path);
    FileSource source(file);
    bool present = source.Valid() && LocateAppArchive(source, root);
    std::string answer;
    const std::string work_folder = GetTempFolderPath();
    if (!present) {
        answer = FindBesideExe(path);
    } else if (!work_folder.empty()) {  // never unpacked relative to the current folder
        answer = ExtractFromLocatedArchive(source, root, path, work_folder + "_extra" + kPathSeparator);
    }
    std::fclose(file);
    return answer;
}

std::string FindBesideExe(const std::string& path)
{
    std::string folder;
    try {
        folder = GetExeFolder();
    } catch (const CKavBaseException&) {
        return std::string();
    }
    // Leading separators are dropped before joining; a path of nothing but separators yields the
    // folder itself.
    size_t skip = path.find_first_not_of("\\/");
    std::string candidate = folder + (skip == std::string::npos ? std::string() : path.substr(skip));
    return PathExists(candidate) ? candidate : std::string();
}
