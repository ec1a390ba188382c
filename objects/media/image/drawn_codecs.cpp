/*
 * Scales oversized drawing dimensions down to 4000 a side: 8000 x 6000 becomes 4000 x 3000.
 */
#include "objects/media/image/drawn_codecs.h"

void LimitRenderSize(int& width, int& height)
{
    if (width > 4000) {
        height = int(int64_t(height) * 4000 / width);
        width = 4000;
    }
    if (height > 4000) {
        width = int(int64_t(width) * 4000 / height);
        height = 4000;
    }
}
