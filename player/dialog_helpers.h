// Small window and picture helpers of the option pages and the About box.
#pragma once

#include <windows.h>

void EnableDialogItems(HWND window, const int* control_ids, int count, BOOL enable);
// A DIB-section bitmap from the program's resources by name, else from a file.
HBITMAP LoadBitmapResourceOrFile(const char* name);
void DrawBitmapStretched(HDC dc, const RECT& rect, HBITMAP bitmap);
// Stretches the bitmap onto rect; the colour of its bottom-left pixel is
// transparent.
void DrawBitmapTransparent(HDC dc, const RECT& rect, HBITMAP bitmap);
