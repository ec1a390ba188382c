// Text drawn into a rectangle line by line, wrapped at blanks, with tabs
// expanded: the layout works on ANSI bytes over a TextCanvas, so the rules
// run without a device; the printer's canvas draws with the system.
#pragma once

#include <cstddef>
#include <string>

struct TextRect {
    int left, top, right, bottom;
};

class TextCanvas {
public:
    virtual ~TextCanvas() = default;
    virtual int LineHeight() = 0;     // character height plus external leading
    virtual int CharWidth(unsigned char c) = 0;
    virtual int DefaultTabWidth() = 0;  // the extent of one tab with the device's own stops
    virtual bool IsLeadByte(unsigned char c) = 0;
    virtual void BeginClip(const TextRect& rect) = 0;  // saves the state, clips to rect
    virtual void EndClip() = 0;                        // restores it
    virtual bool IsVisible(const TextRect& strip) = 0;
    virtual void Draw(int x, int y, const char* text, size_t length, int tab_stop) = 0;
};

// Draws text[start, end) into rect (or only measures it) and answers the
// position reached; rect->bottom becomes the y below the last line. tab is
// the tab stop in 32nds of the device's own tab width.
size_t DrawWrappedText(TextCanvas& canvas, const std::string& text, bool wrap, int tab, TextRect* rect,
                       size_t start, size_t end, bool measure_only);

struct TextExtent {
    int width, height;
};
// The size the whole text takes when wrapped to width, given its unwrapped
// extent: an extent that fits is the answer; else the height grows until a
// measuring pass takes in all of the text.
TextExtent WrappedTextExtent(TextCanvas& canvas, const std::string& text, int width, int tab,
                             TextExtent unwrapped);
