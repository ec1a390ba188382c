/*
 * Turns screen areas, the Flash control's output and GDI bitmaps into device-independent bitmaps.
 * The capture and render functions share DrawIntoSection, which owns the device contexts and hands
 * back a bitmap only if the drawing callback succeeds. The conversion functions first ask GDI for
 * the bitmap's header, size their memory from it, and then have GetDIBits fill in the colours and
 * rows. A global block goes the other way, through DibFromPackedBytes.
 */
#include "objects/media/image/picture_capture.h"

#include <ole2.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "ansi_text.h"
#include "objects/desktop/host_frame_win32.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/media/image/dib.h"
#include "objects/media/image/packed_dib.h"
#include "player/file_system.h"
#include "player/flash_control_interface.h"
#include "player/shell/flash_host_window.h"
#include "player/shell/shell_services.h"

namespace {

constexpr UINT kRenderControlId = 0xFFFF;
constexpr int kOffScreen = 2048;

// Corners may come in either order, as from a drag up and to the left: {50, 40, 10, 20} becomes
// {10, 20, 50, 40}, so width and height come out as 40 and 20, not negative.
RECT Normalized(const RECT& rect)
{
    RECT out = rect;
    if (out.left > out.right) std::swap(out.left, out.right);
    if (out.top > out.bottom) std::swap(out.top, out.bottom);
    return out;
}

// A 24-bit bottom-up DIB section.
HBITMAP NewSection(HDC dc, int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height is what makes the section bottom-up.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// A new section of width x height that draw() paints through a memory DC;
// null when draw() fails.
template <class Draw>
HBITMAP DrawIntoSection(int width, int height, Draw&& draw)
{
    if (width <= 0 || height <= 0) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC memory = screen ? CreateCompatibleDC(screen) : nullptr;
    HBITMAP bitmap = memory ? NewSection(screen, width, height) : nullptr;
    bool drawn = false;
    if (bitmap) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        drawn = draw(memory, screen);
        // The bitmap has to leave the memory DC before it can be deleted or handed to the caller.
        // GdiFlush then completes any batched drawing, so the section's pixels are final when
        // read.
        SelectObject(memory, old);
        GdiFlush();
    }
    if (memory) DeleteDC(memory);
    if (screen) ReleaseDC(nullptr, screen);
    if (bitmap && !drawn) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    return bitmap;
}

// Draws through IViewObject, so the control paints into any DC without its window being on screen.
// The bounds say where the whole control goes in that DC; what falls outside the bitmap is
// clipped. The control reference stays the caller's.
bool DrawControl(IUnknown* control, HDC dc, const RECTL& bounds)
{
    IViewObject* view = nullptr;
    if (!control || FAILED(control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view))) || !view)
        return false;
    HRESULT hr = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
    view->Release();
    return SUCCEEDED(hr);
}

// The header GetDIBits reports for the bitmap, with room behind it for the
// largest colour table.
struct BitmapInfoBuffer {
    // The table must directly follow the header, because the struct is passed to GDI as a
    // BITMAPINFO.
    BITMAPINFOHEADER header;
    RGBQUAD table[256];
};

bool QueryBitmapHeader(HDC screen, HBITMAP bitmap, BitmapInfoBuffer* info)
{
    std::memset(info, 0, sizeof *info);
    info->header.biSize = sizeof info->header;
    // With no pixel buffer and a bit count still 0 from the memset, GetDIBits only fills in the
    // header. Clearing the struct first is therefore required.
    bool known = GetDIBits(screen, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(info), DIB_RGB_COLORS) != 0 &&
                 info->header.biWidth > 0 && info->header.biHeight != 0;
    // Pictures carry the full table of their bit count.
    info->header.biClrUsed = 0;
    return known;
}

DibHeader AsDibHeader(const BITMAPINFOHEADER& header)
{
    DibHeader out;
    static_assert(sizeof out == sizeof header, "the same layout");
    std::memcpy(&out, &header, sizeof out);
    return out;
}

}  // namespace

HBITMAP CaptureScreenRect(const RECT& rect)
{
    const RECT r = Normalized(rect);
    return DrawIntoSection(r.right - r.left, r.bottom - r.top, [&](HDC memory, HDC screen) {
        return BitBlt(memory, 0, 0, r.right - r.left, r.bottom - r.top, screen, r.left, r.top, SRCCOPY) != FALSE;
    });
}

HBITMAP CaptureMovieRect(const RECT& rect)
{
    CShockwaveFlash* flash = MainFlashWindow();
    if (!flash || !flash->hwnd()) return nullptr;
    IUnknown* control = nullptr;
    // Query hands over a reference, released below once the drawing is done, whether or not it
    // succeeded.
    if (FAILED(flash->site().Query(IID_IUnknown, reinterpret_cast<void**>(&control))) || !control)
        return nullptr;
    const RECT r = Normalized(rect);
    RECT client = {0, 0, 0, 0};
    GetClientRect(flash->hwnd(), &client);
    // The whole control at its own size, placed so that the rectangle's part
    // lands in the bitmap.
    const RECTL bounds = {-r.left, -r.top, client.right - r.left, client.bottom - r.top};
    // With a client area of 800 x 600 and a rectangle starting at (100, 50), the bounds are {-100,
    // -50, 700, 550}: the control keeps its scale and its point (100, 50) falls on the bitmap's
    // (0, 0).
    HBITMAP bitmap = DrawIntoSection(r.right - r.left, r.bottom - r.top,
                                     [&](HDC memory, HDC) { return DrawControl(control, memory, bounds); });
    control->Release();
    return bitmap;
}

HBITMAP RenderMovieFrame(const std::string& movie_path, int width, int height, int frame)
{
    HWND main = GetMainHwnd();
    if (!FileExists(movie_path) || !main || width <= 0 || height <= 0) return nullptr;

    // The player is local to this call and must stay alive until DrawIntoSection returns, since
    // the control pointer below is taken from it.
    CSWF player;
    const RECT place = {kOffScreen, kOffScreen, kOffScreen + width, kOffScreen + height};
    const std::string control_file = GetFlashOcxPath();
    BOOL created = control_file.empty()
                       ? player.CreateFlashControl(L"", WS_CHILD, place, main, kRenderControlId)
                       : player.CreateFlashControlFromDll(classlib::AnsiToWide(control_file).c_str(), L"", WS_CHILD, place, main,
                                                          kRenderControlId);
    if (!created || !player.control()) return nullptr;

    IShockwaveFlash* control = player.control();
    if (!FlashSetMovieA(control, movie_path.c_str())) return nullptr;
    // Stopping comes before the jump so that playback does not move on from the requested frame
    // before it is drawn.
    FlashStop(control);
    FlashGotoFrame(control, frame);
    const RECTL bounds = {0, 0, width, height};
    return DrawIntoSection(width, height, [&](HDC memory, HDC) { return DrawControl(control, memory, bounds); });
}

// Meant to be called twice: once without a buffer to learn the size, then with one. *size is input
// as the buffer's capacity and output as the bytes needed; on failure it keeps its old value.
bool BitmapToPackedDib(HBITMAP bitmap, void* out, size_t* size)
{
    if (!bitmap || !size) return false;
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    BitmapInfoBuffer info;
    bool done = QueryBitmapHeader(screen, bitmap, &info);
    size_t needed = done ? PackedDibSize(AsDibHeader(info.header)) : 0;
    done = done && needed;
    if (done && out) {
        if (*size < needed) {
            done = false;
        } else {
            const DibHeader header = AsDibHeader(info.header);
            const size_t table = 4 * size_t(DibColorCount(header));
            std::memcpy(out, &info.header, sizeof info.header);
            // The output doubles as the BITMAPINFO for GetDIBits, which writes the colour table
            // straight behind the header. Pixels start after the table: at 40 + 4 x 256 = 1064 for
            // 256 colours.
            uint8_t* pixels = static_cast<uint8_t*>(out) + sizeof info.header + table;
            // A negative height marks top-down rows, but GetDIBits wants a positive number of scan
            // lines.
            LONG rows = info.header.biHeight < 0 ? -info.header.biHeight : info.header.biHeight;
            done = GetDIBits(screen, bitmap, 0, UINT(rows), pixels, static_cast<BITMAPINFO*>(out), DIB_RGB_COLORS) != 0;
        }
    }
    if (done) *size = needed;
    ReleaseDC(nullptr, screen);
    return done;
}

bool BitmapToDib(HBITMAP bitmap, void** header, void** bits)
{
    *header = *bits = nullptr;
    if (!bitmap) return false;
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    BitmapInfoBuffer info;
    bool done = QueryBitmapHeader(screen, bitmap, &info);
    if (done) {
        DibHeader dib = AsDibHeader(info.header);
        size_t pixel_bytes = DibPixelBytes(dib);
        *header = DibAllocHeader(DibColorCount(dib));
        *bits = pixel_bytes ? std::malloc(pixel_bytes) : nullptr;
        done = *header && *bits;
        if (done) {
            // The header goes in before the call because GetDIBits reads the wanted format from it
            // and adds the colour table behind it in the same block.
            std::memcpy(*header, &info.header, sizeof info.header);
            LONG rows = dib.biHeight < 0 ? -dib.biHeight : dib.biHeight;
            done = GetDIBits(screen, bitmap, 0, UINT(rows), *bits, static_cast<BITMAPINFO*>(*header),
                             DIB_RGB_COLORS) != 0;
        }
    }
    ReleaseDC(nullptr, screen);
    // One of the two blocks may have been allocated when the other was not; freeing null does
    // nothing, so both are released and the caller gets two nulls.
    if (!done) {
        std::free(*header);
        std::free(*bits);
        *header = *bits = nullptr;
    }
    return done;
}

bool DibFromGlobalHandle(HGLOBAL block, void** header, void** bits)
{
    *header = *bits = nullptr;
    const void* data = block ? GlobalLock(block) : nullptr;
    if (!data) return false;
    // GlobalSize can exceed the size asked for at allocation; DibFromPackedBytes uses the smaller
    // size computed from the header when there is one. The block is unlocked afterwards but not
    // freed, so it remains the caller's.
    bool done = DibFromPackedBytes(static_cast<const uint8_t*>(data), GlobalSize(block), header, bits);
    GlobalUnlock(block);
    return done;
}
