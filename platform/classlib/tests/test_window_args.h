// Creation arguments for the tests' top-level windows: visible and titled, at
// the place the test gives, so that tests on one display keep apart.
#pragma once

#include "window.h"

inline classlib::WindowCreateArgs TestWindowArgs(const wchar_t* title, int x, int y, int width, int height,
                                                 DWORD ex_style = 0,
                                                 DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
  classlib::WindowCreateArgs args;
  args.title = title;
  args.style = style;
  args.ex_style = ex_style;
  args.x = x;
  args.y = y;
  args.width = width;
  args.height = height;
  return args;
}
