/*
 * Gives the main window a shape taken from the movie's own transparency. CreateSurfaces makes two
 * bitmaps of the window's size and picks the mode; Paint then renders the control onto both, one
 * with a black and one with a white background, and compares them. Layered mode passes the black
 * bitmap with its alpha to UpdateLayeredWindow, while region mode builds a window region from the
 * opaque runs. Rectangles arrive in client coordinates and are shifted by off_x_ and off_y_ into
 * the bitmaps, which cover the whole window with its frame. A change of size needs Resize, as the
 * bitmaps and offsets are fixed until then.
 */
#include "layered_painter.h"

#include <ocidl.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "flash_control_interface.h"
#include "flash_host_window.h"
#include "layered_pixels.h"

namespace {

// IViewObjectEx, asked for by its interface id.
const IID kViewObjectExId = {0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};

constexpr long kBlack = 0x000000, kWhite = 0xFFFFFF;

RECT Offset(RECT r, int dx, int dy)
{
    OffsetRect(&r, dx, dy);
    return r;
}

}  // namespace

// --- CLayeredApi ------------------------------------------------------------

CLayeredApi::CLayeredApi()
{
    // Adds a reference to a library that is already loaded; the destructor gives it back.
    module = LoadLibraryA("user32.dll");
    if (!module) return;
    setLayeredWindowAttributes = reinterpret_cast<SetLayeredWindowAttributesProc>(
        reinterpret_cast<void*>(GetProcAddress(module, "SetLayeredWindowAttributes")));
    updateLayeredWindow = reinterpret_cast<UpdateLayeredWindowProc>(
        reinterpret_cast<void*>(GetProcAddress(module, "UpdateLayeredWindow")));
    // Without this function the other one is dropped too, so a null updateLayeredWindow is the one
    // sign that layered mode cannot be used.
    if (!updateLayeredWindow) {
        FreeLibrary(module);
        module = nullptr;
        setLayeredWindowAttributes = nullptr;
    }
}

CLayeredApi::~CLayeredApi()
{
    if (module) FreeLibrary(module);
}

// --- Surfaces ---------------------------------------------------------------

CLayeredPainter::CLayeredPainter(HWND main_window, HWND control_window)
    : main_window_(main_window), control_window_(control_window)
{
    // The member api_ is complete by now, as members are built before the constructor's body;
    // CreateSurfaces relies on it to choose the mode.
    CreateSurfaces();
}

CLayeredPainter::~CLayeredPainter()
{
    FreeSurfaces(true);
}

void CLayeredPainter::Resize()
{
    // False keeps the layered style, so the window is not hidden and shown again at every change
    // of size.
    FreeSurfaces(false);
    CreateSurfaces();
}

void CLayeredPainter::CreateSurfaces()
{
    HDC screen = GetDC(nullptr);
    black_dc_ = CreateCompatibleDC(screen);
    white_dc_ = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);

    RECT window = {0, 0, 0, 0};
    GetWindowRect(main_window_, &window);
    FlashHostState().savedMainWindowRect = window;
    POINT corners[2] = {{window.left, window.top}, {window.right, window.bottom}};
    ScreenToClient(main_window_, &corners[0]);
    ScreenToClient(main_window_, &corners[1]);
    window_rect_ = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    GetClientRect(main_window_, &client_rect_);
    // In client coordinates the window's corner is usually negative. With a frame of 8 and a
    // caption of 30 in all, the corner is (-8, -30) and the offsets become 8 and 30.
    off_x_ = client_rect_.left - window_rect_.left;
    off_y_ = client_rect_.top - window_rect_.top;
    win_w_ = window.right - window.left;
    win_h_ = window.bottom - window.top;

    // A window without area gets no bitmaps, which leads to kNoSurfaces below, and Paint then does
    // nothing.
    if (black_dc_ && white_dc_ && win_w_ > 0 && win_h_ > 0) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = win_w_;
        info.bmiHeader.biHeight = win_h_;  // bottom-up
        info.bmiHeader.biPlanes = 1;
        // At 32 bits a pixel is one uint32_t and rows need no padding, so the bits can be indexed
        // by the width alone.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        black_bitmap_ = CreateDIBSection(black_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        black_bits_ = static_cast<uint32_t*>(bits);
        bits = nullptr;
        white_bitmap_ = CreateDIBSection(white_dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        white_bits_ = static_cast<uint32_t*>(bits);
        // The bitmap that was selected before is kept, because FreeSurfaces has to put it back.
        if (black_bitmap_) black_old_ = SelectObject(black_dc_, black_bitmap_);
        if (white_bitmap_) white_old_ = SelectObject(white_dc_, white_bitmap_);
    }

    // After a partial failure the handles that were made stay in the members until FreeSurfaces
    // releases them.
    if (!black_dc_ || !white_dc_ || !black_bitmap_ || !white_bitmap_ || !black_bits_ || !white_bits_) {
        mode_ = kNoSurfaces;
    } else if (!api_.updateLayeredWindow || FlashHostState().regionMode) {
        mode_ = kRegionMode;
    } else {
        LONG style = GetWindowLongA(main_window_, GWL_EXSTYLE);
        if (!(style & WS_EX_LAYERED)) SetWindowLongA(main_window_, GWL_EXSTYLE, style | WS_EX_LAYERED);
        mode_ = kLayeredMode;
    }
}

void CLayeredPainter::FreeSurfaces(bool drop_style)
{
    // The order matters: GDI does not delete a bitmap that is still selected into a device
    // context, so the old ones go back first, then the bitmaps are deleted, then the contexts.
    if (black_dc_ && black_old_) SelectObject(black_dc_, black_old_);
    if (white_dc_ && white_old_) SelectObject(white_dc_, white_old_);
    black_old_ = white_old_ = nullptr;
    if (black_bitmap_) DeleteObject(black_bitmap_);
    if (white_bitmap_) DeleteObject(white_bitmap_);
    black_bitmap_ = white_bitmap_ = nullptr;
    // The pixel memory belonged to the bitmaps and went with them.
    black_bits_ = white_bits_ = nullptr;
    if (black_dc_) DeleteDC(black_dc_);
    if (white_dc_) DeleteDC(white_dc_);
    black_dc_ = white_dc_ = nullptr;
    if (region_) DeleteObject(region_);
    region_ = nullptr;
    mode_ = kNoSurfaces;

    // The main window may be gone before the painter is, and then there is no style to take off.
    if (!drop_style || !IsWindow(main_window_)) return;
    LONG style = GetWindowLongA(main_window_, GWL_EXSTYLE);
    if (!(style & WS_EX_LAYERED)) return;
    const bool visible = IsWindowVisible(main_window_) != FALSE;
    // A visible window is hidden while the style changes and shown again afterwards; a hidden one
    // stays hidden.
    if (visible) ShowWindow(main_window_, SW_HIDE);
    SetWindowLongA(main_window_, GWL_EXSTYLE, style & ~WS_EX_LAYERED);
    if (visible) ShowWindow(main_window_, SW_SHOW);
}

// --- Painting ---------------------------------------------------------------

void CLayeredPainter::Paint(IShockwaveFlash* control, const RECT* update, const RECT* sprite)
{
    if (mode_ == kRegionMode) PaintRegion(control, update);
    else if (mode_ == kLayeredMode) PaintLayered(control, update, sprite);
}

// Draws the control's client area into the surface with the given background.
void CLayeredPainter::Render(IShockwaveFlash* control, HDC dc, long background)
{
    if (!control) return;
    IViewObjectEx* view = nullptr;
    // A control without this interface leaves the bitmap as it was. A successful query adds a
    // reference, which the Release below gives back.
    if (FAILED(control->QueryInterface(kViewObjectExId, reinterpret_cast<void**>(&view))) || !view) return;
    FlashSetBackgroundColor(control, background);
    // Draw takes edges, not a size: offsets 8 and 30 with a client area of 400 by 300 give 8, 30,
    // 408, 330.
    RECTL bounds = {off_x_, off_y_, off_x_ + (client_rect_.right - client_rect_.left),
                    off_y_ + (client_rect_.bottom - client_rect_.top)};
    view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
    view->Release();
}

void CLayeredPainter::ClipBoth(const RECT* box)
{
    for (HDC dc : {black_dc_, white_dc_}) {
        // Drops the clip of the previous paint first, so that a null box means the whole bitmap.
        SelectClipRgn(dc, nullptr);
        if (!box) continue;
        HRGN clip = CreateRectRgnIndirect(box);
        SelectClipRgn(dc, clip);
        // SelectClipRgn works on a copy, so the region can be deleted at once.
        DeleteObject(clip);
    }
}

void CLayeredPainter::PaintLayered(IShockwaveFlash* control, const RECT* update, const RECT* sprite)
{
    // Stays in client coordinates while it is cut to the sprite or the update rectangle, and is
    // shifted only afterwards. The clip boxes are in bitmap coordinates from the start.
    RECT paint = client_rect_;
    RECT sprite_box = {0, 0, 0, 0};  // the sprite in window coordinates
    ClipBoth(nullptr);
    if (sprite) {
        const RECT surface = {0, 0, win_w_, win_h_};
        RECT shifted = Offset(*sprite, off_x_, off_y_);
        // Cut to the bitmap, as a sprite may reach beyond the window.
        IntersectRect(&sprite_box, &shifted, &surface);
        ClipBoth(&sprite_box);
        IntersectRect(&paint, &paint, sprite);
    } else if (update) {
        RECT clip = Offset(*update, off_x_, off_y_);
        ClipBoth(&clip);
        IntersectRect(&paint, &paint, update);
    }
    paint = Offset(paint, off_x_, off_y_);
    // Where the movie is opaque both renderings agree; where it draws nothing, one holds 0 and the
    // other 255 in each channel. Both therefore need the same clip and bounds.
    Render(control, black_dc_, kBlack);
    Render(control, white_dc_, kWhite);
    // GDI may hold drawing calls back in a batch; they must be finished before the pixels are read
    // from memory.
    GdiFlush();
    ComputeLayeredAlpha({black_bits_, white_bits_, win_w_, win_h_},
                        {paint.left, paint.top, paint.right, paint.bottom});

    RECT window = {0, 0, 0, 0};
    // Asked again because the window may have moved since the surfaces were made; a plain move
    // does not change them.
    GetWindowRect(main_window_, &window);
    POINT destination = {window.left, window.top};
    SIZE size = {win_w_, win_h_};
    POINT source = {0, 0};
    if (sprite) {
        // A sprite: the window shrinks to the sprite's rectangle. The guard
        // keeps these moves from resizing the control and rebuilding the
        // surfaces this paint is using.
        const int frame_w = win_w_ - (client_rect_.right - client_rect_.left);
        const int frame_h = win_h_ - (client_rect_.bottom - client_rect_.top);
        const int x = sprite_box.left - off_x_, y = sprite_box.top - off_y_;
        size = {sprite_box.right - sprite_box.left + frame_w, sprite_box.bottom - sprite_box.top + frame_h};
        const UINT flags = SWP_NOSENDCHANGING | SWP_SHOWWINDOW | SWP_NOZORDER;
        bool& guard = FlashHostState().resizeGuard;
        // Keeps the former value, so that a guard already set by a caller is still set afterwards.
        const bool guarded = std::exchange(guard, true);
        SetWindowPos(main_window_, nullptr, x, y, size.cx, size.cy, flags);
        // The control keeps its full client size; only its position changes.
        SetWindowPos(control_window_, nullptr, -sprite_box.left, -sprite_box.top,
                     client_rect_.right - client_rect_.left, client_rect_.bottom - client_rect_.top, flags);
        guard = guarded;
        destination = {x, y};
        source = {x, y};
    }
    // The constant alpha of 255 leaves the pixels' own alpha in charge. AC_SRC_ALPHA expects
    // colours already multiplied by alpha, which is what drawing over black yields, so the black
    // bitmap is the source.
    BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    HDC screen = GetDC(nullptr);
    api_.updateLayeredWindow(main_window_, screen, &destination, &size, black_dc_, &source, 0, &blend, ULW_ALPHA);
    ReleaseDC(nullptr, screen);
}

void CLayeredPainter::PaintRegion(IShockwaveFlash* control, const RECT* update)
{
    // A window region is measured from the window's corner, not the client area's, hence the
    // shift. The whole client area is scanned even when only the update rectangle is redrawn: the
    // rest of the bitmaps still holds the earlier rendering.
    const RECT paint = Offset(client_rect_, off_x_, off_y_);
    ClipBoth(nullptr);
    if (update) {
        RECT clip = Offset(*update, off_x_, off_y_);
        ClipBoth(&clip);
    }
    Render(control, white_dc_, kWhite);
    Render(control, black_dc_, kBlack);
    GdiFlush();
    // If no region could be built, the window keeps the shape it has.
    if (HRGN region = BuildRegion(paint)) SetWindowRgn(main_window_, region, TRUE);  // the window owns it now
}

// Turns each opaque run into one rectangle of a new region, which the caller owns; null when
// memory or the region cannot be had.
HRGN CLayeredPainter::BuildRegion(const RECT& box)
{
    const std::vector<LayeredBox> runs =
        OpaqueRuns({black_bits_, white_bits_, win_w_, win_h_}, {box.left, box.top, box.right, box.bottom});
    // Room for whole blocks of 256 rectangles, as the region data grows.
    constexpr size_t kBlock = 256;
    // Always leaves room to spare: 0 runs give 256 places, and both 256 and 300 runs give 512.
    const size_t capacity = (runs.size() / kBlock + 1) * kBlock;
    const size_t bytes = sizeof(RGNDATAHEADER) + capacity * sizeof(RECT);
    auto* data = static_cast<RGNDATA*>(std::calloc(1, bytes));
    if (!data) return nullptr;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    // Only the rectangles really filled in count; the spare places behind them stay zero from
    // calloc.
    data->rdh.nCount = DWORD(runs.size());
    data->rdh.nRgnSize = 0;
    data->rdh.rcBound = box;
    RECT* rects = reinterpret_cast<RECT*>(data->Buffer);
    for (size_t i = 0; i < runs.size(); ++i) rects[i] = {runs[i].left, runs[i].top, runs[i].right, runs[i].bottom};
    HRGN region = ExtCreateRegion(nullptr, DWORD(bytes), data);
    std::free(data);
    return region;
}
