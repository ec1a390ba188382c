// Dialogs of our class library: a dialog template run modally, or a dialog
// window made by someone else (a property sheet's page) taken over. Either
// way the object gets the window's messages through Window::OnMessage from
// WM_INITDIALOG on, and OnInitDialog runs once the window is attached.
#pragma once

#include <windows.h>

#include "window.h"

namespace classlib {

class Dialog : public Window {
 public:
  // Runs the template modally; answers EndDialog's value, or -1 when the
  // dialog could not be made.
  INT_PTR DoModal(HINSTANCE instance, const wchar_t* resource, HWND parent);
  void EndDialog(INT_PTR result);

  // Takes over a dialog window at its WM_INITDIALOG and runs OnInitDialog;
  // answers what OnInitDialog answers (FALSE when it could not attach).
  BOOL AttachDialog(HWND dialog);

  // The dialog procedure DoModal gives the system; its lParam is the object.
  static INT_PTR CALLBACK ModalDialogProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);

 protected:
  // TRUE lets the system give the focus to the first control.
  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // Handles WM_COMMAND IDOK and IDCANCEL of a modal dialog.
  LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

 private:
  bool modal_ = false;
};

}  // namespace classlib
