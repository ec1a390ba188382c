// The shell's small dialogs and Windows helpers: the "Open" dialog of the
// main frame, the help-file browse dialog of the options, the printers and
// the print-setup handles of a chosen one, the operating-system code of the
// owner-drawn menus and the window animations of the Window object.
// Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "small_helpers.h"

// Dialog 1000 "Open": a movie location typed in or browsed for.
class COpenDlg {
public:
    explicit COpenDlg(HWND parent) : parent_(parent) {}
    // IDOK (location holds the edit's text) or IDCANCEL.
    INT_PTR DoModal();
    std::wstring location;

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
    void Browse(HWND dialog);
    HWND parent_;
};

// Dialog 211 "Browse for file": nothing fills its tree, so chosenPath stays
// empty.
class CBrowseFileDlg {
public:
    CBrowseFileDlg(UINT label_string_id, const wchar_t* const* extensions, HWND parent);
    INT_PTR DoModal();
    std::wstring chosenPath;

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
    std::wstring label_;
    std::vector<std::wstring> extensions_;
    HWND parent_;
};

// The printers EnumPrinters reports (local and connections, level 2).
CPrinterList EnumerateInstalledPrinters();
// Replaces *mode and *names (freed first) with the DEVMODE and DEVNAMES
// handles of the printer at index; false (handles untouched) when the
// printer cannot be opened or its properties read.
bool SelectPrinter(const CPrinterList& printers, HGLOBAL* mode, HGLOBAL* names, uint32_t index);

// The code of OsVersionCode for the running system, computed once.
int GetOsVersionCode();

// AnimateWindow when user32 has it, else 0.
int AnimateWindowDynamic(HWND window, DWORD time, DWORD flags);
// Moves the window along SlidePath, sleeping between steps.
void SlideWindow(HWND window, int x0, int y0, int x1, int y1, DWORD milliseconds_per_step);
