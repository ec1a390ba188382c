#include "movie_rect_map.h"

#include <algorithm>

bool MapMovieRectToClient(const PixelRect& twips, int stage_width, int stage_height, int client_width,
                          int client_height, int scale_mode, PixelRect* out)
{
    if (stage_width == 0 || stage_height == 0) return false;
    const double W = 20.0 * stage_width, H = 20.0 * stage_height;
    const double cw = client_width, ch = client_height;
    double shown_width, shown_height, ox, oy;
    switch (scale_mode) {
    case kScaleShowAll:
    case kScaleNoBorder: {
        double s = scale_mode == kScaleShowAll ? std::min(cw / W, ch / H) : std::max(cw / W, ch / H);
        shown_width = int(W * s);
        shown_height = int(H * s);
        ox = int((cw - shown_width) / 2);
        oy = int((ch - shown_height) / 2);
        break;
    }
    case kScaleExactFit:
        shown_width = cw;
        shown_height = ch;
        ox = oy = 0;
        break;
    case kScaleNoScale:
        shown_width = stage_width;
        shown_height = stage_height;
        ox = int((cw - shown_width) / 2);
        oy = int((ch - shown_height) / 2);
        break;
    default:
        return false;
    }
    // Each coordinate is truncated on its own, before the offset is added.
    out->left = int(twips.left * shown_width / W) + int(ox);
    out->top = int(twips.top * shown_height / H) + int(oy);
    out->right = int(twips.right * shown_width / W) + int(ox);
    out->bottom = int(twips.bottom * shown_height / H) + int(oy);
    return true;
}
