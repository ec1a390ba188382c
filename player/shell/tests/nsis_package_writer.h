// Writes installer packages in the layout the player's package reader takes
// apart, for test fixtures: a program stub, the first header at a chosen
// offset, the header block (entry and string tables) and one data block per
// file, each stored or LZMA-compressed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NsisFixtureFile {
    std::string name;
    std::vector<uint8_t> data;
    bool compressed = true;
    uint32_t opcode = 20;  // 20 extracts the file; others only name it
};

struct NsisFixture {
    std::vector<uint8_t> stub;          // the installer program in front
    uint64_t header_offset = 512;       // where the first header goes (at least the stub's size)
    bool compress_header = true;
    bool solid = false;                 // everything after the first header as one LZMA stream
    std::vector<NsisFixtureFile> files;
};

std::vector<uint8_t> BuildNsisPackage(const NsisFixture& fixture);

// A raw LZMA stream with its 5 properties in front, as package blocks hold it.
std::vector<uint8_t> CompressLzmaBlockData(const std::vector<uint8_t>& data);
