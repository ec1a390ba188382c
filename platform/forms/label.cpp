/*
 * Wraps GDI fonts and draws text over whatever the parent paints. Label keeps the font's
 * description next to the font itself, so that one attribute can be changed by building a new font
 * from it.
 */
#include "platform/forms/forms.h"

namespace forms {

Font::Font(const FontSpec& font) {
  LOGFONTW lf{};
  // A negative height asks for character height without internal leading: 9 points at 96 DPI give
  // -12.
  lf.lfHeight = -MulDiv(font.points, screen_dpi(), 72);
  lf.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  lf.lfUnderline = font.underline;
  lf.lfCharSet = RUSSIAN_CHARSET;
  lf.lfQuality = DEFAULT_QUALITY;
  lstrcpynW(lf.lfFaceName, font.face, LF_FACESIZE);
  font_ = CreateFontIndirectW(&lf);
}

Font::~Font() {
  if (font_) DeleteObject(font_);
}

void Label::create(Control* parent, const Rect& bounds, std::wstring_view caption, const FontSpec& font,
                   Align align) {
  spec_ = font;
  align_ = align;
  font_ = std::make_unique<Font>(spec_);
  Control::create(parent, nullptr, WS_VISIBLE, 0, bounds, caption);
}

void Label::set_underline(bool underline) {
  // Repeated calls with the same value cost neither a new font nor a repaint.
  if (spec_.underline == underline) return;
  spec_.underline = underline;
  // A GDI font cannot be altered once made, so the old one is replaced and deleted.
  font_ = std::make_unique<Font>(spec_);
  repaint();
}

void Label::set_fore_color(COLORREF color) {
  if (fore_color_ == color) return;
  fore_color_ = color;
  repaint();
}

void Label::paint(HDC dc) {
  paint_parent_background(dc);
  RECT rc;
  GetClientRect(hwnd_, &rc);
  HGDIOBJ old_font = SelectObject(dc, font_->get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, fore_color_);
  UINT format = DT_WORDBREAK | DT_NOPREFIX |
                (align_ == Align::center ? DT_CENTER : align_ == Align::right ? DT_RIGHT : DT_LEFT);
  std::wstring caption = text();
  DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &rc, format);
  SelectObject(dc, old_font);
}

}  // namespace forms
