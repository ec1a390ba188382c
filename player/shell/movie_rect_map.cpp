/*
 * Converts movie coordinates in twips to client pixels. MapMovieRectToClient first works out the
 * size and offset at which the stage is shown, then scales each edge of the rectangle.
 * PixelsFromMovieNumber is the shared last step from double to int, for the text conversion too.
 */
#include "movie_rect_map.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>

int PixelsFromMovieNumber(double value)
{
    // Converting NaN or an out-of-range double to int is undefined, so these cases are settled
    // before the cast.
    if (std::isnan(value)) return 0;
    if (value >= double(INT_MAX)) return INT_MAX;
    if (value <= double(INT_MIN)) return INT_MIN;
    return int(value);
}

int TwipsFromMovieText(const wchar_t* text)
{
    // The fraction is dropped before scaling: "12.9" gives 240, not 258. Text without a leading
    // number gives 0.
    return PixelsFromMovieNumber(std::trunc(std::wcstod(text, nullptr)) * 20);
}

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
        // With W and H in twips, s is pixels per twip: a 400x300 stage in an 800x800 client gives
        // 800 / 8000 = 0.1 for show all, so 800x600 is shown with oy = 100.
        double s = scale_mode == kScaleShowAll ? std::min(cw / W, ch / H) : std::max(cw / W, ch / H);
        shown_width = PixelsFromMovieNumber(W * s);
        shown_height = PixelsFromMovieNumber(H * s);
        ox = PixelsFromMovieNumber((cw - shown_width) / 2);
        oy = PixelsFromMovieNumber((ch - shown_height) / 2);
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
        ox = PixelsFromMovieNumber((cw - shown_width) / 2);
        oy = PixelsFromMovieNumber((ch - shown_height) / 2);
        break;
    default:
        return false;
    }
    // Each coordinate is truncated on its own, before the offset is added;
    // what a movie's numbers make of them is held to the int range.
    auto place = [](double twips, double shown, double stage, double offset) {
        return PixelsFromMovieNumber(std::trunc(twips * shown / stage) + offset);
    };
    out->left = place(twips.left, shown_width, W, ox);
    out->top = place(twips.top, shown_height, H, oy);
    out->right = place(twips.right, shown_width, W, ox);
    out->bottom = place(twips.bottom, shown_height, H, oy);
    return true;
}
