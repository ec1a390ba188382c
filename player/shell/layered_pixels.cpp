/*
 * Works on one image drawn over black and over white: clips the requested box, then walks its rows
 * either to write alpha into the black surface or to collect the visible spans. The span search
 * looks at the colour bytes alone, so it gives the same answer before and after alpha has been
 * written.
 */
#include "layered_pixels.h"

#include <algorithm>

namespace {

// A box wholly outside the surface comes out with its edges crossed, and the row and column loops
// then do nothing.
LayeredBox Clip(const LayeredSurfaces& s, LayeredBox box)
{
    box.left = std::max(box.left, 0);
    box.top = std::max(box.top, 0);
    box.right = std::min(box.right, s.width);
    box.bottom = std::min(box.bottom, s.height);
    return box;
}

// The first pixel of window row y (DIB rows run bottom-up).
size_t RowStart(const LayeredSurfaces& s, int y) { return size_t(s.height - y - 1) * size_t(s.width); }

}  // namespace

void ComputeLayeredAlpha(const LayeredSurfaces& s, LayeredBox box)
{
    box = Clip(s, box);
    for (int y = box.top; y < box.bottom; ++y) {
        uint32_t* black = s.black + RowStart(s, y);
        const uint32_t* white = s.white + RowStart(s, y);
        for (int x = box.left; x < box.right; ++x) {
            // The lowest byte, blue, stands for the pixel: 0x40 on black and 0xBF on white give 64
            // - 191 + 255 = 128.
            int d = int(black[x] & 0xFF) - int(white[x] & 0xFF) + 255;
            if (d < 0) d += 255;
            if (d > 255) d -= 255;
            black[x] = (black[x] & 0x00FFFFFF) | uint32_t(d) << 24;
        }
    }
}

std::vector<LayeredBox> OpaqueRuns(const LayeredSurfaces& s, LayeredBox box)
{
    box = Clip(s, box);
    std::vector<LayeredBox> runs;
    for (int y = box.top; y < box.bottom; ++y) {
        const uint32_t* black = s.black + RowStart(s, y);
        const uint32_t* white = s.white + RowStart(s, y);
        auto transparent = [&](int x) {
            return (black[x] & 0xFFFFFF) == 0 && (white[x] & 0xFFFFFF) == 0xFFFFFF;
        };
        int x = box.left;
        while (x < box.right) {
            while (x < box.right && transparent(x)) ++x;
            if (x == box.right) break;
            const int start = x;
            while (x < box.right && !transparent(x)) ++x;
            runs.push_back({start, y, x, y + 1});
        }
    }
    return runs;
}
