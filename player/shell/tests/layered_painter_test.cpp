// The transparent main window under Wine: the control drawn on black and on
// white, shown as a layered window with per-pixel alpha or shaped by a
// window region, checked by the pixels of a window behind it that show
// through the movie's background.
#include <gtest/gtest.h>

#include <string>

#include "flash_host_window.h"
#include "flashctl_test_support.h"
#include "layered_painter.h"
#include "objects/desktop/main_window_win32.h"
#include "platform/classlib/tests/test_window_args.h"
#include "player_state.h"
#include "window.h"
#include "window_options.h"

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

constexpr COLORREF kBehind = RGB(0xE0, 0x10, 0x30);
constexpr COLORREF kMovieBackground = RGB(0x20, 0x80, 0xC0);

COLORREF ScreenPixel(POINT p)
{
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, p.x, p.y);
    ReleaseDC(nullptr, screen);
    return c;
}

class LayeredWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ole_.ok());
        FlashHostState() = FlashHostGlobals();
        ProjectSettingsRecord().windowShape = 0;

        // A plain window of one colour behind the player's window.
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = CreateSolidBrush(kBehind);
        wc.lpszClassName = L"QvLayeredBackdrop";
        RegisterClassW(&wc);
        backdrop_ = CreateWindowExW(WS_EX_TOPMOST, L"QvLayeredBackdrop", L"", WS_POPUP | WS_VISIBLE, 480, 340, 520, 400,
                                    nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(nullptr, backdrop_);

        ASSERT_TRUE(frame_.Create(TestWindowArgs(L"layered test", 520, 380, 420, 320, WS_EX_TOPMOST)));
        SetMainHwnd(frame_.hwnd());
        movie_ = flashctl_test::ScratchPath(L"layered.swf");
        ASSERT_TRUE(flashctl_test::WriteBytes(movie_, flashctl_test::StandardMovie()));
        RECT client = frame_.ClientRect();
        ASSERT_TRUE(host_.CreateFlashControlFromDll(flashctl_test::OcxPath().c_str(), L"", WS_CHILD | WS_VISIBLE,
                                                    client, frame_.hwnd(), kFlashControlId));
        host_.PutPlaying(false);  // one still picture
        host_.OpenMovie(Narrow(movie_));
        UpdateWindow(backdrop_);
    }
    void TearDown() override
    {
        host_.DestroyWindow();
        frame_.Destroy();
        DestroyWindow(backdrop_);
        SetMainHwnd(nullptr);
        DeleteFileW(movie_.c_str());
    }
    // A point of the control's client area on the screen.
    POINT OnScreen(int x, int y)
    {
        POINT p = {x, y};
        ClientToScreen(host_.hwnd(), &p);
        return p;
    }
    // Repaints until the pixel at the client point satisfies the test (Wine
    // may drop a paint under load).
    bool PaintUntil(int x, int y, const std::function<bool(COLORREF)>& test)
    {
        return classlib::PumpMessagesUntil(
            [&] {
                RedrawWindow(host_.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
                return test(ScreenPixel(OnScreen(x, y)));
            },
            10000);
    }
    bool Layered() { return (GetWindowLongW(frame_.hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED) != 0; }

    classlib::OleSession ole_;
    HWND backdrop_ = nullptr;
    classlib::FrameWindow frame_;
    CShockwaveFlash host_;
    std::wstring movie_;
};

TEST_F(LayeredWindow, ShowsTheDesktopThroughTheMoviesBackground)
{
    ASSERT_TRUE(PaintUntil(6, 6, [](COLORREF c) { return c == kMovieBackground; }));
    SendMessageW(host_.hwnd(), WM_SETTRANSPARENT, 1, 0);
    EXPECT_TRUE(PaintUntil(6, 6, [](COLORREF c) { return c == kBehind; })) << std::hex << ScreenPixel(OnScreen(6, 6));
    EXPECT_TRUE(Layered());
    RECT client;
    GetClientRect(host_.hwnd(), &client);
    COLORREF card = ScreenPixel(OnScreen(client.right / 2, client.bottom / 2));
    EXPECT_NE(kBehind, card);  // what the movie draws stays opaque

    RECT window;
    GetWindowRect(frame_.hwnd(), &window);
    RECT saved = FlashHostState().savedMainWindowRect;
    EXPECT_TRUE(EqualRect(&window, &saved));

    // Off again: a normal window showing the movie with its own background.
    SendMessageW(host_.hwnd(), WM_SETTRANSPARENT, 0, 0);
    EXPECT_FALSE(Layered());
    EXPECT_TRUE(IsWindowVisible(frame_.hwnd()));
    EXPECT_TRUE(PaintUntil(6, 6, [](COLORREF c) { return c == kMovieBackground; }))
        << std::hex << ScreenPixel(OnScreen(6, 6));
}

TEST_F(LayeredWindow, OffAgainShowsTheProjectsOwnBackgroundColour)
{
    constexpr COLORREF kCustom = RGB(0x30, 0xA0, 0x50);
    ProjectSettingsRecord().soundHelpFlags = 0x1;  // the project's colour, not the movie's
    ProjectSettingsRecord().backgroundColor = kCustom;
    SendMessageW(host_.hwnd(), WM_SETTRANSPARENT, 1, 0);
    ASSERT_TRUE(PaintUntil(6, 6, [](COLORREF c) { return c == kBehind; }));
    SendMessageW(host_.hwnd(), WM_SETTRANSPARENT, 0, 0);
    EXPECT_TRUE(PaintUntil(6, 6, [&](COLORREF c) { return c == kCustom; })) << std::hex << ScreenPixel(OnScreen(6, 6));
    ProjectSettingsRecord() = ProjectSettings();
}

TEST_F(LayeredWindow, OnAndOffWithoutAPaintLeavesTheWindowWhereItIs)
{
    RECT before, after;
    GetWindowRect(frame_.hwnd(), &before);
    // Nothing was painted transparently, so no rectangle was saved.
    SendMessageW(host_.hwnd(), WM_SETTRANSPARENT, 1, 0);
    SendMessageW(host_.hwnd(), WM_SETTRANSPARENT, 0, 0);
    GetWindowRect(frame_.hwnd(), &after);
    EXPECT_TRUE(EqualRect(&before, &after)) << after.left << "," << after.top << " " << after.right << "," << after.bottom;
    EXPECT_FALSE(Layered());
}

TEST_F(LayeredWindow, AResizeRemeasuresTheSurfaces)
{
    SendMessageW(host_.hwnd(), WM_SETTRANSPARENT, 1, 0);
    ASSERT_TRUE(PaintUntil(6, 6, [](COLORREF c) { return c == kBehind; }));
    SetWindowPos(frame_.hwnd(), nullptr, 500, 360, 360, 280, SWP_NOZORDER);
    RECT client = frame_.ClientRect();
    SetWindowPos(host_.hwnd(), nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER);  // WM_SIZE
    RECT window, saved = FlashHostState().savedMainWindowRect;
    GetWindowRect(frame_.hwnd(), &window);
    EXPECT_TRUE(EqualRect(&window, &saved));
    EXPECT_TRUE(PaintUntil(client.right - 6, client.bottom - 6, [](COLORREF c) { return c == kBehind; }));
    EXPECT_TRUE(PaintUntil(client.right / 2, client.bottom / 2, [](COLORREF c) { return c != kBehind; }));
}

TEST_F(LayeredWindow, ASpriteShrinksTheLayeredWindowToItsRectangle)
{
    CLayeredPainter painter(frame_.hwnd(), host_.hwnd());
    ASSERT_EQ(CLayeredPainter::kLayeredMode, painter.mode());
    RECT window, client;
    GetWindowRect(frame_.hwnd(), &window);
    GetClientRect(frame_.hwnd(), &client);
    const int frame_w = (window.right - window.left) - client.right;
    const int frame_h = (window.bottom - window.top) - client.bottom;
    POINT client_origin = {0, 0};
    ClientToScreen(frame_.hwnd(), &client_origin);
    const int off_x = client_origin.x - window.left, off_y = client_origin.y - window.top;
    const RECT sprite = {40, 30, 140, 110};  // client pixels of the control
    painter.Paint(host_.control(), nullptr, &sprite);
    EXPECT_FALSE(FlashHostState().resizeGuard);  // set only around its own moves
    RECT shrunk, control;
    GetWindowRect(frame_.hwnd(), &shrunk);
    EXPECT_EQ(100 + frame_w, shrunk.right - shrunk.left);
    EXPECT_EQ(80 + frame_h, shrunk.bottom - shrunk.top);
    EXPECT_EQ(sprite.left, shrunk.left);
    EXPECT_EQ(sprite.top, shrunk.top);
    // The control keeps its size and slides by the sprite's place in the
    // window's surface.
    GetWindowRect(host_.hwnd(), &control);
    EXPECT_EQ(client.right, control.right - control.left);
    POINT origin = {0, 0};
    MapWindowPoints(host_.hwnd(), frame_.hwnd(), &origin, 1);
    EXPECT_EQ(-(sprite.left + off_x), origin.x);
    EXPECT_EQ(-(sprite.top + off_y), origin.y);
}

TEST_F(LayeredWindow, RegionModeShapesTheWindowInstead)
{
    FlashHostState().regionMode = true;  // the script's _stpm
    ASSERT_TRUE(PaintUntil(6, 6, [](COLORREF c) { return c == kMovieBackground; }));
    SendMessageW(host_.hwnd(), WM_SETTRANSPARENT, 1, 0);
    EXPECT_TRUE(PaintUntil(6, 6, [](COLORREF c) { return c == kBehind; })) << std::hex << ScreenPixel(OnScreen(6, 6));
    EXPECT_FALSE(Layered());
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(ERROR, GetWindowRgn(frame_.hwnd(), region));
    // The region holds the opaque card in the middle, in window coordinates.
    RECT client, box;
    GetClientRect(host_.hwnd(), &client);
    POINT centre = {client.right / 2, client.bottom / 2};
    MapWindowPoints(host_.hwnd(), frame_.hwnd(), &centre, 1);
    RECT window;
    GetWindowRect(frame_.hwnd(), &window);
    POINT origin = {0, 0};
    ClientToScreen(frame_.hwnd(), &origin);
    EXPECT_TRUE(PtInRegion(region, centre.x + origin.x - window.left, centre.y + origin.y - window.top));
    EXPECT_FALSE(PtInRegion(region, 6 + origin.x - window.left, 6 + origin.y - window.top));
    GetRgnBox(region, &box);
    EXPECT_LT(box.right - box.left, window.right - window.left);
    DeleteObject(region);
    EXPECT_NE(kBehind, ScreenPixel(OnScreen(client.right / 2, client.bottom / 2)));
    SendMessageW(host_.hwnd(), WM_SETTRANSPARENT, 0, 0);
}

TEST_F(LayeredWindow, AFullyTransparentPictureGivesAnEmptyRegion)
{
    // A movie with nothing on its stage: drawn on black it is all black, on
    // white all white, so every pixel is transparent.
    swf::Writer empty;
    empty.set_background(0x2080C0);
    ASSERT_TRUE(flashctl_test::WriteBytes(movie_, empty.finish()));
    host_.OpenMovie(Narrow(movie_));
    FlashHostState().regionMode = true;
    {
        CLayeredPainter painter(frame_.hwnd(), host_.hwnd());
        ASSERT_EQ(CLayeredPainter::kRegionMode, painter.mode());
        painter.Paint(host_.control(), nullptr, nullptr);
    }
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(NULLREGION, GetWindowRgn(frame_.hwnd(), region));
    DeleteObject(region);

    FlashHostState().regionMode = false;
    CLayeredPainter layered(frame_.hwnd(), host_.hwnd());
    EXPECT_EQ(CLayeredPainter::kLayeredMode, layered.mode());
    EXPECT_TRUE(Layered());
}

}  // namespace
