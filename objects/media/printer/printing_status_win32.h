// The printing status window of a print job: document, printer and page,
// with a Cancel button; its abort procedure keeps messages flowing while
// pages print and answers false once the user cancelled. Windows only.
#pragma once

#include <windows.h>

#include <string>

#include "objects/media/printer/script_printer_win32.h"

class PrintingStatus {
public:
    PrintingStatus(HWND owner, const std::string& document, const PrintInfo& info);
    ~PrintingStatus();
    void Show();
    void SetPage(int page);
    static BOOL CALLBACK AbortProc(HDC, int);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam);
    HWND window_ = nullptr;
    HWND page_label_ = nullptr;
};
