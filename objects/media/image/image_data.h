// The picture record of an Image object and the two operations through
// which other host classes make and read Image objects.
#pragma once

#include "engine/vm/value.h"
#include "objects/media/image/dib.h"

// Instance data of an Image object: it owns both blocks.
struct ImageData {
    void* header;  // DibHeader and its colour table
    void* bits;    // the pixel rows

    DibHeader* info() { return DibInfo(header); }
    const DibHeader* info() const { return DibInfo(header); }
};

// A new Image object holding the two blocks (ownership passes to it) in
// *result. Without the Image class the blocks are freed and the result is null.
void Image_FromDib(ScriptVM* vm, ScriptValue* result, void* header, void* bits);

// The blocks of an Image object that holds a picture; anything else leaves
// the outputs untouched. The caller does not take ownership.
void Image_GetDib(ScriptVM* vm, const ScriptValue& value, void** header, void** bits);

void Image_Register(ScriptVM* vm);
