// The drawing state of one printed page and the text canvas over a device
// context. Windows only.
#pragma once

#include <windows.h>

#include "objects/media/printer/wrapped_text.h"

// Made before a page's onPrint and destroyed after it: restores the device
// context and deletes the font, pen and brush the script made.
struct PrintDrawState {
    PrintDrawState(HDC dc, const RECT& page);
    ~PrintDrawState();
    PrintDrawState(const PrintDrawState&) = delete;
    PrintDrawState& operator=(const PrintDrawState&) = delete;

    // Each selects the new object and deletes the one it replaces.
    void SelectFont(HFONT font);
    void SelectPen(HPEN pen);
    void SelectBrush(HBRUSH brush);

    HDC dc;
    RECT page;
    int saved;
    HFONT font = nullptr;
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
};

// Text through GDI in the ANSI code page.
class GdiTextCanvas : public TextCanvas {
public:
    explicit GdiTextCanvas(HDC dc);
    int LineHeight() override { return metrics_.tmHeight + metrics_.tmExternalLeading; }
    int CharWidth(unsigned char c) override { return widths_[c]; }
    int DefaultTabWidth() override;
    bool IsLeadByte(unsigned char c) override { return IsDBCSLeadByte(c) != 0; }
    void BeginClip(const TextRect& rect) override;
    void EndClip() override;
    bool IsVisible(const TextRect& strip) override;
    void Draw(int x, int y, const char* text, size_t length, int tab_stop) override;

private:
    HDC dc_;
    TEXTMETRICA metrics_ = {};
    int widths_[256] = {};
    int saved_ = 0;
    TextRect clip_ = {};
};
