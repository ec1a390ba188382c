/*
 * Pure calculations and settings changes for the main frame, kept apart from window handling.
 * Inputs arrive as plain values, and even the file test is passed in as a function. The functions
 * don't depend on one another.
 */
#include "frame_rules.h"

#include "engine/vm/convert.h"
#include "objects/desktop/host_text.h"
#include "project_settings.h"

bool ScaleModeFromSettingsBits(uint32_t bits, int* mode)
{
    // The whole value is compared, so combined bits such as 0x3 fail and leave *mode untouched.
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
    // Swaps the outer bytes and keeps the middle one: 0x00332211 becomes 0x112233.
    return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
}

PixelRect KeepAspectRatio(const PixelRect& before, const PixelRect& after, int client_width, int client_height,
                          double ratio)
{
    PixelRect r = after;
    const int width = after.right - after.left, height = after.bottom - after.top;
    // The frame's share is window size minus client size. With an unchanged width of 640, a client
    // area of 624 by 300 and ratio 2, the new width is 16 + 600 = 616.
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
    // Joined without a separator, so program_folder must end in one: "/bin/a.ocx" adds
    // "bin\a.ocx".
    std::string path = program_folder + relative;
    return file_exists(path) ? path : "";
}

void SetWindowShapeSettings(ScriptVM* vm, const ScriptValue* args, ProjectSettings& settings)
{
    // The count is tested first because args[1] exists only when an argument was passed.
    if (args[0].u.i < 1) {
        settings.windowShape = 0;
        return;
    }
    const ScriptValue& shape = args[1];
    if (shape.tag == TagString) {
        std::string name = host_text_to_ansi(vm, shape);
        if (name.size() > kTextBufferSize - 1) name.resize(kTextBufferSize - 1);
        settings.maskFile = name;
        settings.windowShape = 2;
        return;
    }
    settings.windowShape = value_to_boolean(vm, shape) ? 1 : 0;
}
