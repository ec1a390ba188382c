// Real native calls that need a window: the system message box, answered
// by another thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "objects/desktop/dll/dll_class.h"
#include "objects/desktop/structs/tests/struct_vm.h"

namespace {

// Presses the box's button once the box is up.
void answer_box(const char* caption, WPARAM button, std::atomic<bool>* answered)
{
    for (int i = 0; i < 500 && !*answered; ++i) {
        if (HWND box = FindWindowA("#32770", caption)) {
            PostMessageA(box, WM_COMMAND, button, 0);
            *answered = true;
            return;
        }
        Sleep(20);
    }
}

TEST(DllWin32, MessageBoxReturnsTheButtonPressed)
{
    StructVm s;
    Dll_Register(s.vm);
    EXPECT_EQ("true object",
              s.text(s.evaluate("var bound = Dll.registerFunction('user32.dll', 'MessageBoxA', 'msg', 'stdcall', 'int', "
                           "'int', 'string', 'string', 'int'); bound + ' ' + typeof msg")));
    std::atomic<bool> answered(false);
    std::thread helper(answer_box, "native call box", (WPARAM)IDCANCEL, &answered);
    std::string pressed = s.text(s.evaluate("msg(0, 'Press cancel', 'native call box', 1)"));  // MB_OKCANCEL
    helper.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ("2", pressed);  // IDCANCEL
}

}  // namespace
