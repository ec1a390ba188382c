/*
 * Shows a folder's matching files in a sorted list box. set_path stores folder and pattern, and
 * refresh reads the directory into the list, which then stays a snapshot until the next refresh.
 * create must come first, as the other methods send messages to its window.
 */
#include "platform/forms/forms.h"

namespace forms {

void FileList::create(Control* parent, const Rect& bounds) {
  Control::create(parent, L"LISTBOX",
                  WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT,
                  WS_EX_CLIENTEDGE, bounds);
  font_ = std::make_unique<Font>(FontSpec{});
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_->get()), FALSE);
}

void FileList::set_path(const std::wstring& folder, const std::wstring& pattern) {
  folder_ = folder;
  pattern_ = pattern;
  refresh();
}

void FileList::refresh() {
  // Read before the reset, which clears the selection; the name is kept because its index may
  // change.
  std::wstring selected = file_name();
  SendMessageW(hwnd_, LB_RESETCONTENT, 0, 0);
  WIN32_FIND_DATAW found;
  // Joined without a separator, hence the backslash the folder must end with.
  HANDLE find = FindFirstFileW((folder_ + pattern_).c_str(), &found);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        SendMessageW(hwnd_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  if (!selected.empty()) {
    LRESULT index = SendMessageW(hwnd_, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>(selected.c_str()));
    // LB_SETCURSEL sends no LBN_SELCHANGE, so restoring the selection does not raise on_click.
    if (index != LB_ERR) SendMessageW(hwnd_, LB_SETCURSEL, index, 0);
  }
}

std::wstring FileList::file_name() const {
  LRESULT index = SendMessageW(hwnd_, LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return {};
  std::wstring name(SendMessageW(hwnd_, LB_GETTEXTLEN, index, 0) + 1, L'\0');
  name.resize(SendMessageW(hwnd_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(&name[0])));
  return name;
}

void FileList::on_command(WORD code) {
  if (code == LBN_SELCHANGE && on_click) on_click();
}

}  // namespace forms
