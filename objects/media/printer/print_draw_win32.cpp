/*
 * Keeps GDI objects and device context state balanced while a page is drawn, and gives text layout
 * its measurements and output through GDI.
 */
#include "objects/media/printer/print_draw_win32.h"

PrintDrawState::PrintDrawState(HDC dc_, const RECT& page_) : dc(dc_), page(page_), saved(SaveDC(dc_)) {}

PrintDrawState::~PrintDrawState()
{
    // Restoring first puts the context's original objects back, so the three below are no longer
    // selected when they are deleted; GDI does not delete a selected pen or brush.
    RestoreDC(dc, saved);
    if (font) DeleteObject(font);
    if (pen) DeleteObject(pen);
    if (brush) DeleteObject(brush);
}

void PrintDrawState::SelectFont(HFONT made)
{
    SelectObject(dc, made);
    if (font) DeleteObject(font);
    font = made;
}

void PrintDrawState::SelectPen(HPEN made)
{
    SelectObject(dc, made);
    if (pen) DeleteObject(pen);
    pen = made;
}

void PrintDrawState::SelectBrush(HBRUSH made)
{
    SelectObject(dc, made);
    if (brush) DeleteObject(brush);
    brush = made;
}

// Measures the font selected at this moment; line height and character widths do not follow a
// later font change.
GdiTextCanvas::GdiTextCanvas(HDC dc) : dc_(dc)
{
    GetTextMetricsA(dc, &metrics_);
    GetCharWidthA(dc, 0, 255, widths_);
}

int GdiTextCanvas::DefaultTabWidth() { return LOWORD(GetTabbedTextExtentA(dc_, "\t", 1, 0, nullptr)); }

void GdiTextCanvas::BeginClip(const TextRect& rect)
{
    saved_ = SaveDC(dc_);
    clip_ = rect;
    IntersectClipRect(dc_, rect.left, rect.top, rect.right, rect.bottom);
}

void GdiTextCanvas::EndClip() { RestoreDC(dc_, saved_); }

bool GdiTextCanvas::IsVisible(const TextRect& strip)
{
    // Against the rectangle itself: metafile contexts answer no clip box.
    return strip.top < clip_.bottom && strip.bottom > clip_.top && strip.left < clip_.right &&
           strip.right > clip_.left;
}

void GdiTextCanvas::Draw(int x, int y, const char* text, size_t length, int tab_stop)
{
    // A single stop repeats at even distances from x: with x 100 and a stop of 64, tabs land at
    // 164, 228 and so on.
    INT stop = tab_stop;
    TabbedTextOutA(dc_, x, y, text, (int)length, 1, &stop, x);
}
