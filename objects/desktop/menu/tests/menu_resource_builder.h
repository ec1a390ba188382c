// Test helper: the bytes of a "MENUS" menu resource.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builds a resource as little-endian bytes in the order the calls are made, with no check that
// counts match the items that follow.
class MenuResourceBuilder {
public:
    MenuResourceBuilder()
    {
        // These three numbers and three strings open every resource, so a test's first Count gives
        // the number of top-level items.
        for (uint32_t v : {1u, 2u, 3u}) U32(v);
        for (const char* s : {"tool", "", "x"}) String(s);
    }
    MenuResourceBuilder& Count(uint32_t n) { return U32(n); }
    MenuResourceBuilder& Item(uint32_t flags, const std::string& command, const std::string& caption,
                              const std::string& icon = "")
    {
        // A record is the flags, two zero words, then command, caption and icon. For a popup the
        // caller must follow it with Count(n) and n items.
        U32(flags).U32(0).U32(0);
        return String(command).String(caption).String(icon);
    }
    MenuResourceBuilder& U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++) bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    // ASCII text as counted UTF-16 with its terminator; "" as count 0.
    MenuResourceBuilder& String(const std::string& text)
    {
        if (text.empty()) return U32(0);
        // The count includes the terminator: "ab" is written as 3, then 61 00 62 00 00 00.
        U32(uint32_t(text.size() + 1));
        for (char c : text) bytes.insert(bytes.end(), {uint8_t(c), 0});
        bytes.insert(bytes.end(), {0, 0});
        return *this;
    }
    std::vector<uint8_t> bytes;
};
