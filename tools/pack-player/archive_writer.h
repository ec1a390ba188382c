// Writes the application archive that the player appends to itself, the
// exact mirror of player/app_archive.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ArchiveNode {
    std::string name;                   // UTF-8
    bool is_folder = false;
    std::vector<uint8_t> data;          // files
    std::vector<ArchiveNode> children;  // folders
};

// Archive bytes followed by the 8-byte trailer, ready to append.
std::vector<uint8_t> BuildAppArchive(const std::vector<ArchiveNode>& root_entries);

// The tree below folder (files and sub-folders, names sorted). Throws
// std::runtime_error when it cannot be read.
std::vector<ArchiveNode> ArchiveTreeFromFolder(const std::string& folder);
