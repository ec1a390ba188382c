// Draws what the stand-in shows for a movie: the background colour over the
// whole area and, in the middle, an opaque card with the movie's file name
// and current frame. The card's colours never depend on the background, so
// a painter that draws the control on black and on white sees it as opaque.
// Without the card (a movie with nothing on its stage) only the background
// is drawn.
#pragma once

#include <windows.h>

#include <string>

namespace flashctl {

void PaintMovie(HDC dc, const RECT& bounds, COLORREF background, const std::wstring& caption, bool with_card);

}  // namespace flashctl
