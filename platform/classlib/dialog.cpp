/*
 * Runs dialogs through the Window class. DoModal passes the object as the creation parameter,
 * ModalDialogProc attaches it at WM_INITDIALOG, and later messages arrive in OnMessage.
 */
#include "dialog.h"

#include "callback_guard.h"

namespace classlib {

INT_PTR Dialog::DoModal(HINSTANCE instance, const wchar_t* resource, HWND parent) {
  // An object serves one window at a time, so a second run is refused while one is attached.
  if (hwnd()) return -1;
  modal_ = true;
  INT_PTR result = DialogBoxParamW(instance, resource, parent, ModalDialogProc, reinterpret_cast<LPARAM>(this));
  modal_ = false;
  return result;
}

void Dialog::EndDialog(INT_PTR result) {
  if (hwnd()) ::EndDialog(hwnd(), result);
}

BOOL Dialog::AttachDialog(HWND dialog) {
  if (!Attach(dialog)) return FALSE;
  return GuardCallback("Dialog::OnInitDialog", BOOL(TRUE), [&] { return OnInitDialog(); });
}

INT_PTR CALLBACK Dialog::ModalDialogProc(HWND dialog, UINT msg, WPARAM, LPARAM lparam) {
  // Everything after WM_INITDIALOG reaches the object through its window
  // procedure; the dialog procedure leaves it to the system.
  if (msg == WM_INITDIALOG) return reinterpret_cast<Dialog*>(lparam)->AttachDialog(dialog);
  return FALSE;
}

LRESULT Dialog::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  // Dialogs taken over through AttachDialog alone leave modal_ false, so their OK and Cancel get
  // default handling.
  if (msg == WM_COMMAND && modal_ && HIWORD(wparam) == BN_CLICKED) {
    if (LOWORD(wparam) == IDOK) {
      OnOK();
      return 0;
    }
    if (LOWORD(wparam) == IDCANCEL) {
      OnCancel();
      return 0;
    }
  }
  return DefaultHandling(msg, wparam, lparam);
}

}  // namespace classlib
