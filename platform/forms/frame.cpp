/*
 * Paints an opaque container, with an etched border and a caption if wanted. paint fills the area
 * through paint_background, the same method transparent children use to draw what lies behind
 * them.
 */
#include "platform/forms/forms.h"

namespace forms {

void Frame::create(Control* parent, const Rect& bounds, std::wstring_view caption, bool border,
                   COLORREF back_color) {
  border_ = border;
  back_color_ = back_color;
  font_ = std::make_unique<Font>(FontSpec{});
  Control::create(parent, nullptr, WS_VISIBLE | WS_CLIPCHILDREN, 0, bounds, caption);
}

void Frame::paint_background(HDC dc) {
  RECT rc;
  GetClientRect(hwnd_, &rc);
  HBRUSH brush = CreateSolidBrush(back_color_);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

void Frame::paint(HDC dc) {
  paint_background(dc);
  if (!border_) return;
  RECT rc;
  GetClientRect(hwnd_, &rc);
  HGDIOBJ old_font = SelectObject(dc, font_->get());
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  RECT edge = rc;
  // Lowers the border's top to the middle of the caption: with text 16 pixels high it starts 8
  // down.
  edge.top += tm.tmHeight / 2;
  DrawEdge(dc, &edge, EDGE_ETCHED, BF_RECT);
  std::wstring caption = text();
  if (!caption.empty()) {
    SetBkColor(dc, back_color_);
    // The opaque text background wipes out the border line under the caption and its two padding
    // spaces.
    SetBkMode(dc, OPAQUE);
    RECT text_rc{rc.left + 8, rc.top, rc.right - 8, rc.top + tm.tmHeight};
    caption = L" " + caption + L" ";
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text_rc, DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, old_font);
}

}  // namespace forms
