// The archive of application files appended to the player's executable.
//
//   ... executable ... | archive (N bytes) | N (32 bits) | present flag (32 bits)
//   archive: "QAF\0", version (non-zero), counted root name "Application",
//            root size, root entries
//   entry:   kind (0 file, else folder), counted name, payload size, payload
//   file payload: zlib stream, then the CRC-32 of the unpacked bytes
//   folder payload: its entries
//
// Files are unpacked into <work folder>_extra\ on first request. Every
// count and size read from the archive is checked against the bytes really
// left, and entry names that could leave the target folder are refused.
#pragma once

#include <cstdint>
#include <string>

#include "archive_source.h"

constexpr int kArchiveKindFile = 0;
constexpr int kArchiveMaxDepth = 64;  // nested folders followed at most

struct ArchiveRoot {
    uint64_t entries_start = 0;
    uint64_t entries_size = 0;
};

// Finds the archive through the trailer; false when there is none.
bool LocateAppArchive(ArchiveSource& source, ArchiveRoot& root);

// Scans entries from the source's position for name (ignoring case). Answers
// the kind with the source at the payload and size set, or -1.
int FindArchiveEntry(ArchiveSource& source, const std::string& name, uint64_t& size, uint64_t& left);

// Unpacks one file entry whose payload starts at the source's position.
// Answers target, or "" when the stored CRC-32 disagrees. zlib and file
// failures throw; a partly written file is always deleted first.
std::string ExtractArchiveFile(ArchiveSource& source, const std::string& target, uint64_t size);
// Unpacks a folder's entries below folder (which ends with a separator).
std::string ExtractArchiveFolder(ArchiveSource& source, const std::string& folder, uint64_t size, int depth = 0);

// The whole request against an archive that is known to be present:
// extra_folder is <work folder>_extra plus a separator. Failures are
// reported with ReportException and answer "".
std::string ExtractFromLocatedArchive(ArchiveSource& source, const ArchiveRoot& root, const std::string& path,
                                      const std::string& extra_folder);

// Local path of an archive file or folder (a folder's path ends with a
// separator); "" when it cannot be had. An empty archive_file means the
// running executable; without an archive the path is looked up beside it.
std::string ExtractFromArchive(const std::string& archive_file, const std::string& path);
std::string FindBesideExe(const std::string& path);
