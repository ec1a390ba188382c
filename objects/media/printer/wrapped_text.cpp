#include "objects/media/printer/wrapped_text.h"

#include <algorithm>
#include <climits>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

class Layout {
public:
    Layout(TextCanvas& canvas, const std::string& text, int tab, int width)
        : canvas_(canvas), text_(text), width_(width)
    {
        tab_stop_ = std::max(1, tab * canvas.DefaultTabWidth() / 32);
    }

    int tab_stop() const { return tab_stop_; }

    // Characters of [from, limit) that fit in the width, whole double-byte
    // characters only; at least one character, so a line always moves on.
    size_t Fitting(size_t from, size_t limit)
    {
        int x = 0;
        size_t pos = from;
        while (pos < limit) {
            size_t size = CharSize(pos, limit);
            int next = x;
            for (size_t k = 0; k < size; ++k) next = Advance(next, text_[pos + k]);
            if (next > width_) break;
            x = next;
            pos += size;
        }
        if (pos == from && from < limit) pos += CharSize(from, limit);
        return pos - from;
    }

    size_t CharSize(size_t pos, size_t limit)
    {
        return canvas_.IsLeadByte((unsigned char)text_[pos]) && pos + 1 < limit ? 2 : 1;
    }

    // The last blank of [from, to) that is past from, scanning by whole
    // characters; npos when there is none.
    size_t LastBlank(size_t from, size_t to)
    {
        size_t found = std::string::npos;
        for (size_t pos = from; pos < to; pos += CharSize(pos, to))
            if (pos > from && IsBlank(text_[pos])) found = pos;
        return found;
    }

private:
    int Advance(int x, char c)
    {
        if (c == '\t') return (x / tab_stop_ + 1) * tab_stop_;
        return x + canvas_.CharWidth((unsigned char)c);
    }

    TextCanvas& canvas_;
    const std::string& text_;
    int width_;
    int tab_stop_;
};

}  // namespace

size_t DrawWrappedText(TextCanvas& canvas, const std::string& text, bool wrap, int tab, TextRect* rect,
                       size_t start, size_t end, bool measure_only)
{
    size_t n = text.size();
    if (start >= n) return n;
    end = std::min(end, n);

    int line_height = canvas.LineHeight();
    Layout layout(canvas, text, tab, rect->right - rect->left);
    canvas.BeginClip(*rect);
    int y = rect->top;
    auto draw = [&](size_t from, size_t to) {
        TextRect strip = {rect->left, y, rect->right, y + line_height};
        if (!measure_only && canvas.IsVisible(strip))
            canvas.Draw(rect->left, y, text.data() + from, to - from, layout.tab_stop());
    };
    auto line_fits = [&] { return y + line_height <= rect->bottom; };

    size_t pos = start;
    while (pos < end) {
        size_t line_end = pos;
        while (line_end < end && !IsLineBreak(text[line_end])) ++line_end;
        if (line_end > pos && wrap) {
            do {
                size_t piece_end = pos + layout.Fitting(pos, line_end);
                if (piece_end < line_end) {
                    size_t blank = layout.LastBlank(pos, piece_end);
                    if (blank != std::string::npos) piece_end = blank + 1;
                }
                draw(pos, piece_end);
                y += line_height;
                pos = piece_end;
                while (pos < line_end && IsBlank(text[pos])) ++pos;
            } while (pos < line_end && line_fits());
            if (pos < line_end) break;  // the rest of this line did not fit
        } else if (line_end > pos) {
            size_t cut = pos + layout.Fitting(pos, line_end);
            if (cut < line_end) cut += layout.CharSize(cut, line_end);  // the partly shown character
            draw(pos, cut);
            y += line_height;
        } else {
            y += line_height;  // an empty line
        }
        pos = line_end;
        if (pos < end && text[pos] == '\r') ++pos;
        if (pos < end && text[pos] == '\n') ++pos;
        if (!line_fits()) break;
    }
    canvas.EndClip();
    rect->bottom = y;
    return pos;
}

TextExtent WrappedTextExtent(TextCanvas& canvas, const std::string& text, int width, int tab,
                             TextExtent unwrapped)
{
    if (unwrapped.width <= width || width <= 0) return unwrapped;
    // The first guess: twice the lines the text would need unwrapped. A very
    // long text in a narrow column guesses past the int range; the height
    // then stops at its largest.
    double guess = (double)unwrapped.width / width * unwrapped.height * 2;
    int growth = guess >= INT_MAX ? INT_MAX : std::max((int)guess, 1);
    int limit = 0;
    for (;;) {
        limit = limit > INT_MAX - growth ? INT_MAX : limit + growth;
        TextRect rect = {0, 0, width, limit};
        if (DrawWrappedText(canvas, text, true, tab, &rect, 0, text.size(), true) >= text.size() || limit == INT_MAX)
            return TextExtent{width, rect.bottom};
    }
}
