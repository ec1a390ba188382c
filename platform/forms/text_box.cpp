/*
 * Creates a system edit control and sets its font; font_ keeps the Font alive because WM_SETFONT
 * does not transfer ownership.
 */
#include "platform/forms/forms.h"

namespace forms {

void TextBox::create(Control* parent, const Rect& bounds, std::wstring_view text, bool centered) {
  Control::create(parent, L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | (centered ? ES_CENTER : 0),
                  WS_EX_CLIENTEDGE, bounds, text);
  font_ = std::make_unique<Font>(FontSpec{});
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_->get()), FALSE);
}

}  // namespace forms
