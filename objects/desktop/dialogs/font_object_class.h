// FontObject: a script's font (face, colour, weight, style, size), made by
// scripts and by Dialogs.chooseFont, read by the printer's text output.
#pragma once

#include "engine/vm/value.h"
#include "objects/desktop/dialogs/font_record.h"

void FontObject_Register(ScriptVM* vm);

// A new FontObject holding the font; null when the class is not registered.
void font_object_make(ScriptVM* vm, const FontRecord& font, ScriptValue* out);

// The font of a FontObject with data; null for any other value.
FontRecord* font_object_data_of(ScriptVM* vm, const ScriptValue& value);
