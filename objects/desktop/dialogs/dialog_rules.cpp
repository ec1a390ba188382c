/*
 * Pure helpers behind the dialogs: they turn strings, flag words, integers and rectangles into the
 * values that the Windows structures expect. FilterFromBars prepares text on its way into a file
 * dialog, and SplitSelection takes apart the buffer that comes back. No function keeps state, so
 * calls may come in any order.
 */
#include "objects/desktop/dialogs/dialog_rules.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

std::string FilterFromBars(const std::string& filter)
{
    std::string out = filter;
    std::replace(out.begin(), out.end(), '|', '\0');
    // A text that already ends in '|' gets three NULs: "Text|*.txt|" gives 11 characters and then
    // these two.
    out.append(2, '\0');
    return out;
}

std::vector<std::string> SplitSelection(const char* buffer, size_t size)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at < size && buffer[at]) {
        const void* end = memchr(buffer + at, 0, size - at);
        // With no NUL left, the rest of the buffer is the last part, and the step below moves past
        // size and ends the loop.
        size_t length = end ? (size_t)((const char*)end - (buffer + at)) : size - at;
        parts.emplace_back(buffer + at, length);
        at += length + 1;
    }
    return parts;
}

uint32_t PlainOpenFlags(bool multi_select)
{
    uint32_t flags = kOfnEnableSizing | kOfnExplorer | kOfnHideReadOnly;
    return multi_select ? flags | kOfnAllowMultiSelect : flags;
}

uint32_t PlainSaveFlags(uint32_t script_flags)
{
    return script_flags | kOfnEnableSizing | kOfnExplorer | kOfnEnableHook | kOfnHideReadOnly;
}

uint32_t ViewCommandFromName(const std::string& name)
{
    static const struct {
        const char* name;
        uint32_t command;
    } kViews[] = {{"ICONS", 0x7029}, {"LIST", 0x702B}, {"DETAIL", 0x702C}, {"TILES", 0x702E}};
    for (const auto& view : kViews) {
        // Equal lengths keep the index inside the table name and stop "LIS" from matching "LIST".
        if (name.size() != strlen(view.name)) continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i)
            same = toupper((unsigned char)name[i]) == view.name[i];
        if (same) return view.command;
    }
    return 0x702D;
}

std::string DriveAndFolder(const std::string& path)
{
    size_t last = path.find_last_of("\\/");
    if (last != std::string::npos) return path.substr(0, last + 1);
    // No separator: only a drive ("C:name") keeps something.
    if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2);
    return std::string();
}

int32_t MulDivRounded(int32_t a, int32_t b, int32_t c)
{
    if (c == 0) return -1;
    int64_t product = (int64_t)a * b;
    bool negative = (product < 0) != (c < 0);
    // Half the divisor is added to magnitudes, so halves round away from zero: 10 * 96 / 72 is
    // (960 + 36) / 72 = 13.
    int64_t magnitude = (std::llabs(product) + std::llabs((int64_t)c) / 2) / std::llabs((int64_t)c);
    int64_t result = negative ? -magnitude : magnitude;
    if (result > INT32_MAX || result < INT32_MIN) return -1;
    return (int32_t)result;
}

void CentredPosition(const Rect& target, int32_t client_dx, int32_t client_dy, int32_t client_width,
                     int32_t client_height, int32_t* x, int32_t* y)
{
    int32_t centre_x = target.left + (target.right - target.left) / 2;
    int32_t centre_y = target.top + (target.bottom - target.top) / 2;
    *x = centre_x - client_width / 2 - client_dx;
    *y = centre_y - client_height / 2 - client_dy;
}
