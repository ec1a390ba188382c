// Message and input boxes.
#include "platform/forms/forms.h"

#include "callback_guard.h"

#include <vector>

namespace forms {

// The view need not end in a null, which MessageBoxW requires, so the text is copied into a string
// first. The active window becomes the owner and stays disabled until the box is closed.
void msg_box(std::wstring_view text) {
  MessageBoxW(GetActiveWindow(), std::wstring(text).c_str(), app_title().c_str(), MB_OK);
}

[[noreturn]] void runtime_error(std::wstring_view text) {
  MessageBoxW(GetActiveWindow(), std::wstring(text).c_str(), app_title().c_str(), MB_OK | MB_ICONERROR);
  // Ends the process here without unwinding, so destructors of the callers' locals do not run.
  ExitProcess(1);
}

namespace {

enum { kIdPrompt = 100, kIdText = 101 };

// A dialog template in memory: the header, then each item, DWORD-aligned.
class DialogTemplate {
 public:
  // Writes the header in the fixed order the dialog manager reads: styles, item count, position
  // and size, menu, class, title. The font size and face at the end belong there only because
  // DS_SETFONT is set.
  DialogTemplate(std::wstring_view title, short width, short height) {
    DWORD style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    add_dword(style);
    add_dword(0);      // extended style
    // Kept as an index, not a pointer, because later push_backs may move the storage.
    count_at_ = words_.size();
    words_.push_back(0);  // item count, filled in by add_item
    for (short v : {short(0), short(0), width, height}) words_.push_back(static_cast<WORD>(v));
    words_.push_back(0);  // no menu
    words_.push_back(0);  // the standard dialog class
    add_text(title);
    words_.push_back(8);  // font size
    add_text(L"MS Shell Dlg");
  }

  void add_item(WORD atom, DWORD style, short x, short y, short cx, short cy, WORD id, std::wstring_view text) {
    // Items start on a DWORD boundary: after 33 words one zero is added, so the item begins at
    // word 34, byte 68.
    if (words_.size() % 2) words_.push_back(0);
    add_dword(style | WS_CHILD | WS_VISIBLE);
    add_dword(0);
    for (short v : {x, y, cx, cy}) words_.push_back(static_cast<WORD>(v));
    words_.push_back(id);
    // Marks the next word as a class atom instead of the first letter of a class name.
    words_.push_back(0xFFFF);
    words_.push_back(atom);
    add_text(text);
    words_.push_back(0);  // no creation data
    ++words_[count_at_];
  }

  // The pointer holds only until the next add_item, which may reallocate the words.
  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  // Low word first, matching the little-endian DWORD the system reads back.
  void add_dword(DWORD v) {
    words_.push_back(LOWORD(v));
    words_.push_back(HIWORD(v));
  }
  void add_text(std::wstring_view text) {
    for (wchar_t c : text) words_.push_back(static_cast<WORD>(c));
    words_.push_back(0);
  }

  std::vector<WORD> words_;  // WORD-aligned storage keeps the template aligned
  std::size_t count_at_ = 0;
};

// Lives on input_box's stack; the modal call does not return before the dialog has ended, so the
// window's pointer to it stays valid.
struct InputBoxState {
  std::wstring prompt;
  std::wstring answer;
};

INT_PTR CALLBACK input_box_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  return classlib::GuardCallback("input_box_proc", INT_PTR(FALSE), [&]() -> INT_PTR {
    // Still null for messages that come before WM_INITDIALOG, such as WM_SETFONT, so it must not
    // be used ahead of the switch.
    auto* state = reinterpret_cast<InputBoxState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
      case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lparam);
        SetDlgItemTextW(dialog, kIdPrompt, reinterpret_cast<InputBoxState*>(lparam)->prompt.c_str());
        SetFocus(GetDlgItem(dialog, kIdText));
        // FALSE keeps the focus just set; TRUE would let the dialog manager move it to the first
        // tab stop, the OK button.
        return FALSE;
      case WM_COMMAND:
        if (LOWORD(wparam) == IDOK) {
          HWND edit = GetDlgItem(dialog, kIdText);
          // One character more than the text, for the null. For "abc" the buffer holds 4,
          // GetWindowTextW returns 3, and the resize drops the null again.
          std::wstring text(GetWindowTextLengthW(edit) + 1, L'\0');
          text.resize(GetWindowTextW(edit, &text[0], static_cast<int>(text.size())));
          state->answer = text;
          EndDialog(dialog, IDOK);
          return TRUE;
        }
        // Esc and the caption's close button arrive here as IDCANCEL too.
        if (LOWORD(wparam) == IDCANCEL) {
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        }
        break;
    }
    return FALSE;
  });
}

}  // namespace

std::optional<std::wstring> input_box(std::wstring_view prompt) {
  // Laid out like the form system's own: prompt and buttons above, the
  // answer below; sizes in dialog units.
  DialogTemplate dialog(app_title(), 240, 84);
  // The atoms name the system's classes: 0x0082 static, 0x0080 button, 0x0081 edit. The order of
  // the calls is also the tab order.
  dialog.add_item(0x0082, SS_LEFT | SS_NOPREFIX, 7, 7, 170, 48, kIdPrompt, L"");
  dialog.add_item(0x0080, BS_DEFPUSHBUTTON | WS_TABSTOP, 185, 7, 48, 14, IDOK, L"OK");
  dialog.add_item(0x0080, BS_PUSHBUTTON | WS_TABSTOP, 185, 25, 48, 14, IDCANCEL, L"Cancel");
  dialog.add_item(0x0081, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 62, 226, 14, kIdText, L"");
  InputBoxState state{std::wstring(prompt), {}};
  INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), GetActiveWindow(),
                                           input_box_proc, reinterpret_cast<LPARAM>(&state));
  // A dialog that could not be created also ends here. OK with an empty field gives an empty
  // string, not nullopt.
  if (result != IDOK) return std::nullopt;
  return state.answer;
}

}  // namespace forms
