// The system's Source Manager under Wine: it loads, opens, closes and
// unloads. Which data sources it lists depends on the machine (and a source
// may bring up its own dialogs), so none is opened here; the source states
// are covered with a simulated manager.
#include <windows.h>

#include <gtest/gtest.h>

#include "objects/media/twain/twain_session.h"

namespace {

class SystemSourceManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = CreateWindowExA(0, "STATIC", "twain parent", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_TRUE(window);
    }
    void TearDown() override { DestroyWindow(window); }
    HWND window = nullptr;
};

TEST_F(SystemSourceManager, LoadsOpensAndUnloads)
{
    CTwain twain(SystemTwainPlatform(), window);
    ASSERT_TRUE(twain.IsReady());
    EXPECT_TRUE(twain.ManagerOpen());
    EXPECT_FALSE(twain.SourceOpen());
    MSG msg = {window, WM_MOUSEMOVE, 0, 0, 0, {0, 0}};
    EXPECT_FALSE(twain.ProcessMessage(&msg));  // nothing enabled: the message goes on
    twain.UnloadDsm();
    EXPECT_FALSE(twain.IsReady());
    EXPECT_FALSE(twain.ManagerOpen());
    EXPECT_TRUE(twain.OpenDsm(window));  // and loads again
    EXPECT_TRUE(twain.ManagerOpen());
}

TEST_F(SystemSourceManager, NoManagerWithoutAWindow)
{
    CTwain twain(SystemTwainPlatform());
    EXPECT_FALSE(twain.OpenDsm(nullptr));
    EXPECT_FALSE(twain.OpenDsm(HWND(0x7FFF0)));  // no such window
    EXPECT_FALSE(twain.IsReady());
}

}  // namespace
