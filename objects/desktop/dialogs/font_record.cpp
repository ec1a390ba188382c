/*
 * Creates empty font records and moves face names between strings and the fixed 32-byte field.
 */
#include "objects/desktop/dialogs/font_record.h"

#include <cstring>

FontRecord EmptyFontRecord()
{
    FontRecord font;
    memset(&font, 0, sizeof font);
    font.log_font.char_set = kDefaultCharSet;
    return font;
}

std::string FontFaceName(const ScriptLogFont& font)
{
    const void* end = memchr(font.face_name, 0, sizeof font.face_name);
    // A field without a terminator yields all 32 bytes, with no read past its end.
    size_t length = end ? (size_t)((const char*)end - font.face_name) : sizeof font.face_name;
    return std::string(font.face_name, length);
}

void SetFontFaceName(ScriptLogFont& font, const std::string& name)
{
    // Clearing first supplies the terminator and removes the tail of a longer old name.
    memset(font.face_name, 0, sizeof font.face_name);
    // An embedded NUL ends the name as the system reads it.
    size_t length = strnlen(name.c_str(), kMaxFaceName);
    memcpy(font.face_name, name.data(), length);
}
