/*
 * Turns a script's FontObject into what text drawing needs by copying its LOGFONT bytes and
 * working out the height for the target device.
 */
#include "objects/desktop/dialogs/font_object_native.h"

#include <cstring>

#include "objects/desktop/dialogs/dialog_rules.h"
#include "objects/desktop/dialogs/font_object_class.h"

static_assert(sizeof(LOGFONTA) == sizeof(ScriptLogFont), "the font record holds a LOGFONTA");

COLORREF FontObjectToLogFont(ScriptVM* vm, HDC dc, const ScriptValue& value, LOGFONTA* out)
{
    const FontRecord* font = font_object_data_of(vm, value);
    if (!font) return CLR_INVALID;
    memcpy(out, &font->log_font, sizeof *out);
    // Replaces the copied height: 12 points give -16 at 96 pixels per inch and -100 at 600.
    out->lfHeight = FontHeightForPoints(font->size, GetDeviceCaps(dc, LOGPIXELSY));
    return SwapRedBlue(font->colour);
}
