// The runtime around the forms: the program's folder and title, the
// screen's DPI, the message loop and the clock-seeded random generator.
#include "platform/forms/forms.h"

namespace forms {

static std::wstring& title_storage() {
  static std::wstring title;
  return title;
}

void set_app_title(std::wstring title) { title_storage() = std::move(title); }

const std::wstring& app_title() { return title_storage(); }

std::wstring app_path() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  path.resize(path.find_last_of(L'\\') == std::wstring::npos ? 0 : path.find_last_of(L'\\'));
  return path;
}

int screen_dpi() {
  static int dpi = 0;
  if (!dpi) {
    HDC screen = GetDC(nullptr);
    dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    if (dpi <= 0) dpi = 96;
  }
  return dpi;
}

int to_pixels(double twips) { return twips_to_pixels(twips, screen_dpi()); }

double to_twips(int pixels) { return pixels_to_twips(pixels, screen_dpi()); }

int run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void randomize(Rnd& rnd) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Milliseconds since midnight, mixed with the tick count.
  DWORD timer = ((now.wHour * 60 + now.wMinute) * 60 + now.wSecond) * 1000 + now.wMilliseconds;
  rnd.seed(timer ^ (GetTickCount() << 8));
}

}  // namespace forms
