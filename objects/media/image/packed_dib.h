// Packed device-independent bitmaps: the header, its colour table and the
// pixel rows in one block, as the clipboard and drag and drop carry them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "objects/media/image/dib.h"

// Bytes a packed DIB of this header takes: header size + 4 x the colour-table
// entries it stores (DibStoredColorCount) + pixel rows; 0 when that does not
// fit in memory.
size_t PackedDibSize(const DibHeader& header);

// A picture (header and pixel blocks the caller owns) read from a packed DIB
// of `size` bytes, through the BMP reader; false when the bytes hold no
// picture. Never reads past `size`, whatever the header claims.
bool DibFromPackedBytes(const uint8_t* data, size_t size, void** header, void** bits);

// A picture's blocks as one packed DIB with its full colour table (and so a
// colour-used count of 0): its size, and the copy into `out`.
size_t PictureToPackedSize(const void* header);
void PictureToPacked(const void* header, const void* bits, uint8_t* out);
