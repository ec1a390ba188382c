// A font as scripts describe it: the system's LOGFONT (ANSI form, same
// layout and field order), the colour and the size in points.
#pragma once

#include <cstdint>
#include <string>

struct ScriptLogFont {
    int32_t height;
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;
    uint8_t italic;
    uint8_t underline;
    uint8_t strike_out;
    uint8_t char_set;
    uint8_t out_precision;
    uint8_t clip_precision;
    uint8_t quality;
    uint8_t pitch_and_family;
    char face_name[32];
};
static_assert(sizeof(ScriptLogFont) == 60, "ScriptLogFont mirrors the system's LOGFONTA");

constexpr uint8_t kDefaultCharSet = 1;
constexpr int32_t kWeightNormal = 400;
constexpr int32_t kWeightBold = 700;
constexpr size_t kMaxFaceName = 31;

struct FontRecord {
    ScriptLogFont log_font;
    uint32_t colour;  // 0x00RRGGBB
    int32_t size;     // points
};

// A new font: everything zero except the default character set.
FontRecord EmptyFontRecord();

// The face name up to its terminator.
std::string FontFaceName(const ScriptLogFont& font);
// Stores at most 31 characters of the name, always terminated.
void SetFontFaceName(ScriptLogFont& font, const std::string& name);

// Bold reads true only for exactly the bold weight.
inline bool FontIsBold(const ScriptLogFont& font) { return font.weight == kWeightBold; }
inline void SetFontBold(ScriptLogFont& font, bool bold) { font.weight = bold ? kWeightBold : kWeightNormal; }
