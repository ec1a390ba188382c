#include "dialog_helpers.h"

void EnableDialogItems(HWND window, const int* control_ids, int count, BOOL enable)
{
    for (int i = 0; i < count; ++i) EnableWindow(GetDlgItem(window, control_ids[i]), enable);
}

HBITMAP LoadBitmapResourceOrFile(const char* name)
{
    HANDLE image = LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    if (!image) image = LoadImageA(nullptr, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE);
    return static_cast<HBITMAP>(image);
}

static SIZE BitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    return SIZE{info.bmWidth, info.bmHeight};
}

void DrawBitmapStretched(HDC dc, const RECT& rect, HBITMAP bitmap)
{
    SIZE size = BitmapSize(bitmap);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, memory, 0, 0, size.cx,
               size.cy, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
}

void DrawBitmapTransparent(HDC dc, const RECT& rect, HBITMAP bitmap)
{
    SIZE size = BitmapSize(bitmap);
    int width = rect.right - rect.left, height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0 || size.cx <= 0 || size.cy <= 0) return;

    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old_source = SelectObject(source, bitmap);
    COLORREF transparent = GetPixel(source, 0, size.cy - 1);

    // The stretched copy, and a monochrome mask of it (transparent = white).
    HDC copy = CreateCompatibleDC(dc);
    HBITMAP copy_bitmap = CreateCompatibleBitmap(dc, width, height);
    HGDIOBJ old_copy = SelectObject(copy, copy_bitmap);
    SetStretchBltMode(copy, COLORONCOLOR);
    StretchBlt(copy, 0, 0, width, height, source, 0, 0, size.cx, size.cy, SRCCOPY);

    HDC mask = CreateCompatibleDC(dc);
    HBITMAP mask_bitmap = CreateBitmap(width, height, 1, 1, nullptr);
    HGDIOBJ old_mask = SelectObject(mask, mask_bitmap);
    COLORREF old_copy_bk = SetBkColor(copy, transparent);
    BitBlt(mask, 0, 0, width, height, copy, 0, 0, SRCCOPY);
    SetBkColor(copy, old_copy_bk);

    COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
    COLORREF old_bk = SetBkColor(dc, RGB(255, 255, 255));
    BitBlt(dc, rect.left, rect.top, width, height, copy, 0, 0, SRCINVERT);
    BitBlt(dc, rect.left, rect.top, width, height, mask, 0, 0, SRCAND);
    BitBlt(dc, rect.left, rect.top, width, height, copy, 0, 0, SRCINVERT);
    SetTextColor(dc, old_text);
    SetBkColor(dc, old_bk);

    SelectObject(mask, old_mask);
    DeleteObject(mask_bitmap);
    DeleteDC(mask);
    SelectObject(copy, old_copy);
    DeleteObject(copy_bitmap);
    DeleteDC(copy);
    SelectObject(source, old_source);
    DeleteDC(source);
}
