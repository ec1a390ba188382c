// DirectDraw under Wine with a real main window: the display mode is set to
// the one the screen already has and restored, so the screen never changes.
#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include "objects/desktop/main_window_win32.h"
#include "objects/media/directx/directx_class.h"
#include "objects/media/test_support/class_script.h"

namespace {

// Equality covers size and colour depth, the three values that setDisplayMode takes; the refresh
// rate is not compared.
struct ScreenMode {
    int width, height, bits;
    bool operator==(const ScreenMode& o) const { return width == o.width && height == o.height && bits == o.bits; }
};

ScreenMode current_mode()
{
    HDC screen = GetDC(nullptr);
    // The values come from the live screen at each call, so a second call shows a mode change made
    // in between.
    ScreenMode mode{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), GetDeviceCaps(screen, BITSPIXEL)};
    ReleaseDC(nullptr, screen);
    return mode;
}

class DirectXWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // COM is up before a script runs, and the window is registered as the main one only once
        // it exists.
        CoInitialize(nullptr);
        window = CreateWindowExA(0, "STATIC", "main", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        SetMainHwnd(window);
    }
    void TearDown() override
    {
        // The main window handle is cleared before the window is destroyed, so it never names a
        // dead window.
        SetMainHwnd(nullptr);
        DestroyWindow(window);
        CoUninitialize();
    }
    HWND window = nullptr;
};

TEST_F(DirectXWindow, SameModeSetAndRestored)
{
    ScreenMode before = current_mode();
    {
        // The inner block destroys the script object before the final comparison, so the mode is
        // checked after its cleanup too.
        ClassScript script({DirectX_Register});
        EXPECT_EQ(script.run("DirectX.canSetDisplayMode()"), "true");
        std::string set = "DirectX.setDisplayMode(" + std::to_string(before.width) + ", " +
                          std::to_string(before.height) + ", " + std::to_string(before.bits) + ")";
        EXPECT_EQ(script.run(set), "true");
        EXPECT_EQ(script.run(set), "true");  // exclusive cooperation is already held
        EXPECT_EQ(script.run("DirectX.restore()"), "true");
        // A second restore, with nothing left to undo, must also answer true.
        EXPECT_EQ(script.run("DirectX.restore()"), "true");
    }
    EXPECT_TRUE(current_mode() == before);
}

TEST_F(DirectXWindow, NoJoysticksUnderWine)
{
    ClassScript script({DirectX_Register});
    EXPECT_EQ(script.run("DirectX.joysticks.length"), "0");
    // A well-formed device id without a matching joystick gives null.
    EXPECT_EQ(script.run("DirectX.acquireJoystick('{6F1D2B60-D5A0-11CF-BFC7-444553540000}')"), "null");
}

}  // namespace
