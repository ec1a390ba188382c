// The "Print preview" frame: the pages a script prints, drawn one at a time
// on screen, with a toolbar to page through them, print them or close.
// While it is open it is the application's main window. Windows only.
#pragma once

#include <windows.h>

// Hides the main window and shows the preview, maximised; returns at once.
// Without a printer the user is told, and the main window comes back.
void OpenPrintPreview();
// Closes an open preview as its Close button does.
void ClosePrintPreview();
// The open preview frame, or null.
HWND PrintPreviewWindow();

// Toolbar command ids.
enum PreviewCommand { kPreviewPrint = 100, kPreviewNext, kPreviewPrevious, kPreviewClose };
