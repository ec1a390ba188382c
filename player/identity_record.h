// The identity record (resource "ID"): a UTF-16 registry text ending in NUL,
// 16 reserved bytes and the data signature of everything before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct IdentityInfo {
    std::string registry_text;  // as stored, in ANSI
    std::string registry_key;   // before the first '/'
    std::string profile_name;   // after it, else the application's name
};

// Checks the signature and reads the text. False for a record of 32 bytes
// or less, a signature mismatch, or a text without its NUL inside the record.
bool ParseIdentityRecord(const uint8_t* record, size_t length, const std::string& app_name, IdentityInfo& out);

std::vector<uint8_t> BuildIdentityRecord(const std::u16string& registry_text,
                                         const uint8_t reserved[16] = nullptr);
