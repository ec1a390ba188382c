/*
 * Holds the program's movie list and converts it and the region masks to and from bytes. Both
 * readers fill a local object and move it to the caller only when everything was read, so no
 * half-read result gets out. Readers and writers must keep the same field order.
 */
#include "movie_list.h"

#include <cstring>

#include "text_codec.h"

// Made on the first call; every caller gets the same list.
MovieList& ProjectMovieList()
{
    static MovieList movies;
    return movies;
}

void FreeMovieList(MovieList& m)
{
    m.entries.clear();
    m.startMovie.clear();
    std::memset(m.projectPassword, 0, sizeof m.projectPassword);
    m.iconFile.clear();
    m.spareText.clear();
    m.listValue = 0;
}

bool ReadMovieList(const uint8_t* data, size_t length, MovieList& m)
{
    // Clearing first means a failed read leaves an empty list, not the old one.
    FreeMovieList(m);
    ByteReader in(data, length);
    MovieList read;
    if (!in.ReadU32(read.listValue) || !ReadRecordString(in, read.startMovie) ||
        !in.ReadBytes(read.projectPassword, sizeof read.projectPassword))
        return false;
    m = std::move(read);
    return true;
}

std::vector<uint8_t> WriteMovieList(const MovieList& m)
{
    // Only these three fields are stored; entries, icon file and spare text do not survive a write
    // and a read.
    ByteWriter out;
    out.PutU32(m.listValue);
    WriteRecordString(out, m.startMovie);
    out.PutBytes(m.projectPassword, sizeof m.projectPassword);
    return out.Take();
}

std::vector<std::string> MovieNames(const MovieList& m)
{
    std::vector<std::string> names;
    // Keeps the list's order and any duplicates; entries of other kinds are skipped.
    for (const auto& entry : m.entries)
        if (entry.kind == 1) names.push_back(entry.name);
    return names;
}

bool ReadRegionMasks(const uint8_t* data, size_t length, std::vector<RegionMask>& masks)
{
    ByteReader in(data, length);
    uint32_t count;
    if (!in.ReadU32(count)) return false;
    // Each mask takes at least its name's count and its size.
    if (count > in.Remaining() / 8) return false;
    std::vector<RegionMask> read;
    read.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        RegionMask mask;
        std::u16string name;
        uint32_t size;
        if (!in.ReadCountedString(name) || !in.ReadU32(size) || size > in.Remaining()) return false;
        mask.name = AnsiFromUtf16(name);
        // The size was checked against the remaining bytes, so this range stays inside the input.
        // Copying does not advance the reader; the skip below does.
        mask.bytes.assign(in.Current(), in.Current() + size);
        in.Skip(size);
        read.push_back(std::move(mask));
    }
    masks = std::move(read);
    return true;
}

std::vector<uint8_t> WriteRegionMasks(const std::vector<RegionMask>& masks)
{
    ByteWriter out;
    out.PutU32(static_cast<uint32_t>(masks.size()));
    for (const auto& mask : masks) {
        WriteRecordString(out, mask.name);
        out.PutU32(static_cast<uint32_t>(mask.bytes.size()));
        out.PutBytes(mask.bytes.data(), mask.bytes.size());
    }
    return out.Take();
}
