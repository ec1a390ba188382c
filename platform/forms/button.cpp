/*
 * Wraps the standard push button: the base class creates the window, and BN_CLICKED, passed on by
 * the parent window, becomes on_click while the control is enabled.
 */
#include "platform/forms/forms.h"

namespace forms {

void CommandButton::create(Control* parent, const Rect& bounds, std::wstring_view caption) {
  Control::create(parent, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, bounds, caption);
  font_ = std::make_unique<Font>(FontSpec{});
  // The window only borrows the font, so font_ keeps it alive.
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_->get()), FALSE);
}

void CommandButton::set_enabled(bool enabled) {
  Control::set_enabled(enabled);
  EnableWindow(hwnd_, enabled);
}

void CommandButton::on_command(WORD code) {
  if (code == BN_CLICKED && enabled_ && on_click) on_click();
}

}  // namespace forms
