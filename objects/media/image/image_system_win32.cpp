/*
 * Reaches the desktop for the Image class: screen and movie captures, loading a picture into the
 * Flash control, and the clipboard. The three capture functions obtain a bitmap and pass it to
 * bitmap_to_picture, which turns it into the two DIB blocks and deletes it.
 */
#include "objects/media/image/image_system.h"

#include <windows.h>
#include <oleauto.h>

#include "objects/desktop/host_frame_win32.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/media/image/packed_dib.h"
#include "objects/media/image/picture_capture.h"
#include "player/flash_control_interface.h"
#include "player/work_folder.h"

namespace {

// The main frame's Flash control, when there is a main frame.
IDispatch* GetFlashDispatch()
{
    HostFrame* frame = MainHostFrame();
    return frame ? frame->FlashDispatch() : nullptr;
}

// A rectangle with its edges reversed counts as empty too.
bool is_empty(int left, int top, int right, int bottom) { return right - left <= 0 || bottom - top <= 0; }

bool bitmap_to_picture(HBITMAP bitmap, void** header, void** bits)
{
    if (!bitmap) return false;
    // The bitmap is deleted whether or not the conversion worked, so callers must not use it
    // again.
    bool done = BitmapToDib(bitmap, header, bits);
    DeleteObject(bitmap);
    return done;
}

}  // namespace

bool ImageCaptureScreen(int left, int top, int right, int bottom, void** header, void** bits)
{
    if (is_empty(left, top, right, bottom)) {
        HDC screen = GetDC(nullptr);
        left = top = 0;
        right = GetDeviceCaps(screen, HORZRES);
        bottom = GetDeviceCaps(screen, VERTRES);
        ReleaseDC(nullptr, screen);
    }
    return bitmap_to_picture(CaptureScreenRect(RECT{left, top, right, bottom}), header, bits);
}

bool ImageCaptureMovie(int left, int top, int right, int bottom, void** header, void** bits)
{
    if (is_empty(left, top, right, bottom)) {
        HWND flash = MainFlashHwnd();
        RECT client = {0, 0, 0, 0};
        if (flash) GetClientRect(flash, &client);
        left = client.left;
        top = client.top;
        right = client.right;
        bottom = client.bottom;
        // Without a Flash window, or with one of no size, there is still nothing to capture.
        if (is_empty(left, top, right, bottom)) return false;
    }
    return bitmap_to_picture(CaptureMovieRect(RECT{left, top, right, bottom}), header, bits);
}

bool ImageCaptureFrame(const std::string& movie_path, int frame, int width, int height, void** header, void** bits)
{
    if (width <= 0 || height <= 0) return false;
    return bitmap_to_picture(RenderMovieFrame(movie_path, width, height, frame), header, bits);
}

std::string ImageTempPicturePath()
{
    // Only the work folder: without one there is nowhere the file may go.
    std::string folder = GetTempFolderPath();
    char name[MAX_PATH];
    // With 0 as the number, GetTempFileNameA picks an unused name and creates the file, so the
    // name is taken from then on.
    if (folder.empty() || !GetTempFileNameA(folder.c_str(), "~TPIC", 0, name)) return std::string();
    return name;
}

bool ImageLoadIntoMovie(int layer, const std::string& path)
{
    IDispatch* flash = GetFlashDispatch();
    if (!flash) return false;
    // The control's LoadMovie(layer, url), dispatch id 0x8E.
    BSTR url = AnsiToBstr(path.c_str());
    if (!url) return false;
    VARIANTARG args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    // IDispatch takes arguments last to first: args[0] is the url and args[1] the layer.
    args[0].vt = VT_BSTR;
    args[0].bstrVal = url;
    args[1].vt = VT_I4;
    args[1].lVal = layer;
    DISPPARAMS params = {args, nullptr, 2, 0};
    HRESULT hr = flash->Invoke(0x8E, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr,
                               nullptr);
    // The caller of Invoke keeps ownership of its arguments, so the string is freed whether or not
    // the call worked.
    SysFreeString(url);
    return SUCCEEDED(hr);
}

int CopyDibToClipboard(const void* header, const void* bits)
{
    HWND main = GetMainHwnd();
    if (!main || !OpenClipboard(main)) return 0;
    EmptyClipboard();
    // SetClipboardData requires movable global memory.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, PictureToPackedSize(header));
    void* target = block ? GlobalLock(block) : nullptr;
    if (!target) {
        if (block) GlobalFree(block);
        CloseClipboard();
        return 0;
    }
    PictureToPacked(header, bits, static_cast<uint8_t*>(target));
    GlobalUnlock(block);
    bool set = SetClipboardData(CF_DIB, block) != nullptr;
    // Once SetClipboardData succeeds the system owns the block and it must not be freed here; only
    // after a failure is it still ours.
    if (!set) GlobalFree(block);
    CloseClipboard();
    return set ? 1 : 0;
}

void* ImageMainWindow() { return GetMainHwnd(); }
