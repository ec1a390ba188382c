#include "frame_rules.h"

bool ScaleModeFromSettingsBits(uint32_t bits, int* mode)
{
    switch (bits) {
    case 0x1: *mode = kScaleShowAll; return true;
    case 0x2: *mode = kScaleNoBorder; return true;
    case 0x100: *mode = kScaleExactFit; return true;
    case 0x10: *mode = kScaleNoScale; return true;
    default: return false;
    }
}

uint32_t ColorRefToFlashColor(uint32_t colorref)
{
    return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

PixelRect KeepAspectRatio(const PixelRect& before, const PixelRect& after, int client_width, int client_height,
                          double ratio)
{
    PixelRect r = after;
    const int width = after.right - after.left, height = after.bottom - after.top;
    if (width == before.right - before.left)
        r.right = int(after.left + (width - client_width) + client_height * ratio);
    else
        r.bottom = int(after.top + (height - client_height) + client_width / ratio);
    return r;
}

std::string ScriptedControlPath(const std::string& answer, const std::string& program_folder,
                                const std::function<bool(const std::string&)>& file_exists)
{
    if (answer.find(':') != std::string::npos) return file_exists(answer) ? answer : "";
    if (answer.empty()) return "";
    std::string relative = answer;
    for (char& c : relative)
        if (c == '/') c = '\\';
    if (relative[0] == '\\') relative.erase(0, 1);
    std::string path = program_folder + relative;
    return file_exists(path) ? path : "";
}
