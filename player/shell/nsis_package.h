// Reads the carried Flash Player installer package: finds its first header,
// the extract-file entry of the control (".ocx") and unpacks that entry's
// data block, stored or LZMA-compressed. Nothing of the installer runs.
// Portable; every length and offset read from the file is checked.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

constexpr size_t kNsisFirstHeaderSize = 28;
constexpr uint32_t kNsisSignature = 0xDEADBEEF;
constexpr uint32_t kNsisExtractFileOpcode = 20;
constexpr size_t kNsisEntrySize = 28;  // opcode and six parameters
// Header blocks are a few kilobytes; a larger announcement is not a package.
constexpr uint32_t kNsisMaxHeaderLength = 64u << 20;

struct NsisFirstHeader {
    uint32_t flags = 0;
    uint32_t header_length = 0;  // of the (decoded) header block
    uint32_t data_length = 0;    // everything after the first header
    uint64_t offset = 0;         // file offset of the first header
};

// The first header at a file offset that is a multiple of 512.
bool FindNsisFirstHeader(std::FILE* file, NsisFirstHeader& header);

// The file offset of the data block of the first extract-file entry whose
// name ends with ".ocx" (any letter case), or -1: no such entry, a solid
// archive, or a header block that cannot be read.
int64_t FindOcxEntry(std::FILE* file, const NsisFirstHeader& header);

// Reads the block at offset: into out (all of it) when out is given, else
// into buffer (at most buffer_length bytes). Answers the bytes produced, or
// -1 on a read, write or decoder failure.
int64_t ReadNsisBlock(std::FILE* file, uint64_t offset, std::FILE* out, uint8_t* buffer, size_t buffer_length);

// Unpacks the control file of an installer to target (created or
// overwritten); a failed unpacking removes what it wrote.
bool ExtractOcxFromInstaller(const std::string& installer, const std::string& target);
