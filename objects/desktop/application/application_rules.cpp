/*
 * Turns raw input into values the callers can use, through four functions that share no state and
 * need no order of calls. Bad input is reported only through the result: MatchIntervalForm leaves
 * form at 0 and CheckMaskFile answers false without writing its outputs.
 */
#include "objects/desktop/application/application_rules.h"

#include "engine/vm/class.h"
#include "player/player_paths.h"

std::vector<std::string> CommandLineItems(const std::string& line)
{
    std::vector<std::string> items;
    const char* start = line.c_str();
    const char* end = start;
    if (!NextArgToken(start, &start, &end)) return items;  // the program itself
    while (*end) {
        // A quoted token ends on its closing quote, which is not part of the next one.
        const char* from = (*end == '"' || *end == '\'') ? end + 1 : end;
        if (!NextArgToken(from, &start, &end)) break;
        if (end > start) items.emplace_back(start, end);
    }
    return items;
}

std::string FolderBaseUrl(const std::string& folder)
{
    std::string url = folder;
    for (char& c : url)
        if (c == '\\') c = '/';
    if (url.empty() || url.back() != '/') url += '/';
    return "file:///" + url;
}

IntervalForm MatchIntervalForm(const ScriptValue* args)
{
    IntervalForm match;
    const int64_t count = proc_arg_count(args);
    if (count >= 2 && args[1].tag == TagFunction && args[2].tag == TagInteger) {
        match.form = 1;
        // Negative periods wrap: -1 becomes 4294967295.
        match.period = uint32_t(uint64_t(args[2].u.i));
        match.first_extra = 3;
    } else if (count >= 3 && args[2].tag == TagString && args[3].tag == TagInteger) {
        match.form = 2;
        match.period = uint32_t(uint64_t(args[3].u.i));
        match.first_extra = 4;
    }
    return match;
}

bool CheckMaskFile(const std::vector<uint8_t>& file, size_t* region_offset, uint32_t* region_bytes)
{
    auto u32 = [&](size_t at) {
        return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
               uint32_t(file[at + 3]) << 24;
    };
    constexpr size_t kHeaderBytes = 32, kRectBytes = 16;
    if (file.size() < 4) return false;
    const uint32_t length = u32(0);
    // The size test above keeps file.size() - 4 from wrapping below zero, and a length of at least
    // 32 guarantees that the count at bytes 12 to 15 can be read.
    if (length < kHeaderBytes || length > file.size() - 4) return false;
    const uint32_t rectangles = u32(4 + 8);  // the header's nCount after dwSize and iType
    // The product needs 64 bits: 0x10000000 rectangles of 16 bytes would wrap to 0 in 32 bits and
    // pass.
    if (uint64_t(rectangles) * kRectBytes > length - kHeaderBytes) return false;
    *region_offset = 4;
    *region_bytes = length;
    return true;
}
