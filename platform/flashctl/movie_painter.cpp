/*
 * Paints from back to front on the caller's device context: the background, then a checkerboard
 * card inset by a quarter on each side, then the caption centred over the card.
 */
#include "movie_painter.h"

namespace flashctl {
namespace {

constexpr COLORREF kCardDark = RGB(0x30, 0x30, 0x60);
constexpr COLORREF kCardLight = RGB(0xF0, 0xE8, 0x90);
constexpr COLORREF kCaptionBack = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kCaptionText = RGB(0x00, 0x00, 0x00);

void Fill(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A checkerboard card covering the middle half of the area.
RECT PaintCard(HDC dc, const RECT& bounds) {
  int w = bounds.right - bounds.left, h = bounds.bottom - bounds.top;
  RECT card = {bounds.left + w / 4, bounds.top + h / 4, bounds.right - w / 4, bounds.bottom - h / 4};
  Fill(dc, card, kCardDark);
  const int cell = 8;
  // Odd rows start one cell further right, which makes the light squares alternate. In a card 20
  // wide, row 0 has squares at 0 and 16, the second clipped to 4.
  for (int y = card.top; y < card.bottom; y += cell)
    for (int x = card.left + ((y - card.top) / cell % 2) * cell; x < card.right; x += 2 * cell) {
      RECT square = {x, y, x + cell < card.right ? x + cell : card.right, y + cell < card.bottom ? y + cell : card.bottom};
      Fill(dc, square, kCardLight);
    }
  return card;
}

}  // namespace

void PaintMovie(HDC dc, const RECT& bounds, COLORREF background, const std::wstring& caption, bool with_card) {
  Fill(dc, bounds, background);
  if (!with_card) return;
  RECT card = PaintCard(dc, bounds);
  if (caption.empty() || card.right <= card.left || card.bottom <= card.top) return;
  // A stock font is shared by the system, so it is never deleted; the caller's font is put back at
  // the end.
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kCaptionBack);
  SetTextColor(dc, kCaptionText);
  RECT text = card;
  DrawTextW(dc, caption.c_str(), int(caption.size()), &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
  SelectObject(dc, old_font);
}

}  // namespace flashctl
