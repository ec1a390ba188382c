#include "platform/forms/forms.h"

namespace forms {

void Shape::create(Control* parent, const Rect& bounds, COLORREF color, bool outline) {
  color_ = color;
  outline_ = outline;
  Control::create(parent, nullptr, WS_VISIBLE, 0, bounds);
  cut_region();
}

void Shape::set_border_color(COLORREF color) {
  color_ = color;
  repaint();
}

void Shape::move(const Rect& bounds) {
  Control::move(bounds);
  cut_region();
}

// Keeps only the one-pixel border, so whatever lies inside shows through.
void Shape::cut_region() {
  int width = to_pixels(bounds_.width), height = to_pixels(bounds_.height);
  HRGN region = CreateRectRgn(0, 0, width, height);
  if (outline_ && width > 2 && height > 2) {
    HRGN inside = CreateRectRgn(1, 1, width - 1, height - 1);
    CombineRgn(region, region, inside, RGN_DIFF);
    DeleteObject(inside);
  }
  SetWindowRgn(hwnd_, region, TRUE);  // the window owns the region now
}

void Shape::paint(HDC dc) {
  RECT rc;
  GetClientRect(hwnd_, &rc);
  HBRUSH brush = CreateSolidBrush(color_);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
}

LRESULT Shape::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  // Shapes never take the mouse: it goes to what lies below.
  if (message == WM_NCHITTEST) return HTTRANSPARENT;
  return Control::on_message(message, wparam, lparam);
}

}  // namespace forms
