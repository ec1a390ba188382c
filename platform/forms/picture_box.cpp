/*
 * Shows a bitmap and sizes the window to it, starting from zero size until set_picture is called.
 * Without a picture the parent's background is painted instead.
 */
#include "platform/forms/forms.h"

namespace forms {

void PictureBox::create(Control* parent, double left, double top) {
  Control::create(parent, nullptr, WS_VISIBLE | WS_CLIPCHILDREN, 0, Rect{left, top, 0, 0});
}

void PictureBox::set_picture(std::shared_ptr<Bitmap> picture) {
  picture_ = std::move(picture);
  // The box takes the picture's natural size.
  Rect bounds = bounds_;
  // At 96 DPI a picture 200 pixels wide gives 3000 twips.
  bounds.width = picture_ ? to_twips(picture_->width()) : 0;
  bounds.height = picture_ ? to_twips(picture_->height()) : 0;
  move(bounds);
  repaint();
}

void PictureBox::paint_background(HDC dc) {
  if (picture_)
    picture_->draw(dc, 0, 0);
  else
    paint_parent_background(dc);
}

void PictureBox::paint(HDC dc) { paint_background(dc); }

}  // namespace forms
