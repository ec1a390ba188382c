/*
 * Turns a tree of named files and folders into one block of bytes that can be appended to a
 * program. ArchiveTreeFromFolder reads the tree from disk, and BuildAppArchive serializes it
 * between a header and a trailer. WriteEntries and EntryPayload call each other once per folder
 * level, so a folder's payload is itself a list of entries. Everything is built in memory, because
 * each length is written in front of the bytes it counts.
 */
#include "archive_writer.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "byte_stream.h"
#include "writer_text.h"

namespace fs = std::filesystem;

static void WriteEntries(ByteWriter& out, const std::vector<ArchiveNode>& entries);

static std::vector<uint8_t> EntryPayload(const ArchiveNode& node)
{
    // A folder's payload carries no entry count; its byte length, written by WriteEntries, is what
    // bounds the list.
    ByteWriter payload;
    if (node.is_folder) {
        WriteEntries(payload, node.children);
        return payload.Take();
    }
    // The bound is above zero even for an empty file, which still gets a valid zlib stream.
    // compress2 then lowers packed_size to the length really used.
    uLongf packed_size = compressBound(static_cast<uLong>(node.data.size()));
    std::vector<uint8_t> packed(packed_size);
    if (compress2(packed.data(), &packed_size, node.data.data(), static_cast<uLong>(node.data.size()),
                  Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("cannot compress " + node.name);
    payload.PutBytes(packed.data(), packed_size);
    // The checksum covers the unpacked bytes and follows the stream, so it counts towards the
    // payload size.
    payload.PutU32(static_cast<uint32_t>(crc32(0, node.data.data(), static_cast<uInt>(node.data.size()))));
    return payload.Take();
}

static void WriteEntries(ByteWriter& out, const std::vector<ArchiveNode>& entries)
{
    for (const auto& node : entries) {
        auto payload = EntryPayload(node);
        out.PutU32(node.is_folder ? 1 : 0);
        out.PutCountedString(Utf16FromUtf8(node.name));
        out.PutU32(static_cast<uint32_t>(payload.size()));
        out.PutBytes(payload.data(), payload.size());
    }
}

std::vector<uint8_t> BuildAppArchive(const std::vector<ArchiveNode>& root_entries)
{
    ByteWriter entries;
    WriteEntries(entries, root_entries);
    ByteWriter out;
    // Four bytes are taken from a three-letter literal: its terminating zero is part of the mark.
    out.PutBytes("QAF", 4);
    out.PutU32(1);
    out.PutCountedString(u"Application");
    out.PutU32(static_cast<uint32_t>(entries.Bytes().size()));
    out.PutBytes(entries.Bytes().data(), entries.Bytes().size());
    // Taken before the trailer is added: 100 bytes so far give a length of 100 and a total of 108.
    // WritePlayerExecutable relies on this to cut off an old archive.
    uint32_t length = static_cast<uint32_t>(out.Bytes().size());
    out.PutU32(length);
    out.PutU32(1);
    return out.Take();
}

std::vector<ArchiveNode> ArchiveTreeFromFolder(const std::string& folder)
{
    std::vector<ArchiveNode> nodes;
    // Directory iteration has no fixed order, so sorting keeps the archive the same for the same
    // files.
    std::vector<fs::directory_entry> items(fs::directory_iterator(fs::u8path(folder)), fs::directory_iterator());
    std::sort(items.begin(), items.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    for (const auto& item : items) {
        ArchiveNode node;
        node.name = item.path().filename().u8string();
        if (item.is_directory()) {
            node.is_folder = true;
            node.children = ArchiveTreeFromFolder(item.path().u8string());
        } else {
            std::ifstream in(item.path(), std::ios::binary);
            if (!in) throw std::runtime_error("cannot read " + item.path().u8string());
            node.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        nodes.push_back(std::move(node));
    }
    return nodes;
}
