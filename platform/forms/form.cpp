/*
 * Creates and runs a top-level window and paints the backdrop for its children, a solid colour
 * with an optional picture on top. create must precede the methods that use the window. WM_CLOSE
 * and unload both destroy the window, and WM_DESTROY then posts the quit message that ends the
 * message loop.
 */
#include "platform/forms/forms.h"

namespace forms {

void Form::create(const FormArgs& args) {
  back_color_ = args.back_color;
  DWORD style = WS_CLIPCHILDREN | WS_SYSMENU;
  if (args.border == BorderStyle::none)
    style |= WS_POPUP | WS_MINIMIZEBOX;  // minimised and restored through the taskbar
  else
    style |= WS_OVERLAPPED | WS_CAPTION | (args.min_button ? WS_MINIMIZEBOX : 0);
  Control::create(nullptr, nullptr, style, WS_EX_APPWINDOW, Rect{0, 0, args.width, args.height}, args.caption);
  if (args.border == BorderStyle::none) {
    // Windows places only captioned windows itself; centre the others.
    RECT work, rc;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(hwnd_, &rc);
    // Half the spare room goes on each side: an 800-pixel window in a work area 1920 wide starts
    // at 560.
    SetWindowPos(hwnd_, nullptr, work.left + (work.right - work.left - (rc.right - rc.left)) / 2,
                 work.top + (work.bottom - work.top - (rc.bottom - rc.top)) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  bounds_ = Rect{0, 0, args.width, args.height};
}

void Form::set_picture(std::shared_ptr<Bitmap> picture) {
  picture_ = std::move(picture);
  // The children are repainted too, since transparent ones show the form's picture behind them.
  RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void Form::show() {
  ShowWindow(hwnd_, SW_SHOWNORMAL);
  UpdateWindow(hwnd_);
}

void Form::unload() { DestroyWindow(hwnd_); }

void Form::minimize() { ShowWindow(hwnd_, SW_MINIMIZE); }

double Form::left() const {
  RECT rc;
  GetWindowRect(hwnd_, &rc);
  return to_twips(rc.left);
}

double Form::top() const {
  RECT rc;
  GetWindowRect(hwnd_, &rc);
  return to_twips(rc.top);
}

void Form::move_to(double left, double top) {
  SetWindowPos(hwnd_, nullptr, to_pixels(left), to_pixels(top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Without RDW_INVALIDATE only areas already marked as invalid are painted.
void Form::refresh() { RedrawWindow(hwnd_, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN); }

void Form::paint_background(HDC dc) {
  RECT rc;
  GetClientRect(hwnd_, &rc);
  HBRUSH brush = CreateSolidBrush(back_color_);
  FillRect(dc, &rc, brush);
  DeleteObject(brush);
  // Drawn over the colour, which stays visible wherever the picture does not reach.
  if (picture_) picture_->draw(dc, 0, 0);
}

LRESULT Form::on_message(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return Control::on_message(message, wparam, lparam);
}

}  // namespace forms
