// Real native calls that need a window: the system message box, answered
// by another thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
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

// Makes the stack below this frame as Windows leaves a thread's stack: a
// guard page, and nothing committed beneath it (the system commits the next
// page, guarded, each time the guard page is touched). Code that moves the
// stack pointer more than a page at once must touch every page on the way
// down; one that skips the guard page lands in uncommitted memory and the
// process ends.
void LeaveOnlyAGuardPageBelow(size_t pages)
{
    volatile char here = 0;
    const uintptr_t guard = ((uintptr_t)&here & ~(uintptr_t)4095) - 2 * 4096;
    const uintptr_t low = guard - pages * 4096;
    ASSERT_TRUE(VirtualFree((void*)low, guard - low, MEM_DECOMMIT));
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect((void*)guard, 4096, PAGE_READWRITE | PAGE_GUARD, &old));
}

TEST(DllWin32, ArgumentsOfManyPagesGrowAFreshThreadsStackPageByPage)
{
    std::string answer;
    std::thread caller([&] {
        StructVm s;
        Dll_Register(s.vm);
        s.evaluate("BLOCK = '<BLOCK><v type=\"int\" count=\"2048\"></v></BLOCK>';"
                   "Dll.registerFunction('native_test_exports.dll', 'block_code', 'blockCode', 'stdcall', 'int',"
                   " 'BLOCK', 'BLOCK');"
                   "var a = new Struct(BLOCK), b = new Struct(BLOCK);"
                   "a.v[0] = 1; a.v[2047] = 2; b.v[0] = 3; b.v[2047] = 4;");
        LeaveOnlyAGuardPageBelow(64);
        answer = s.text(s.evaluate("blockCode(a, b)"));
    });
    caller.join();
    EXPECT_EQ("4321", answer);
}

TEST(DllWin32, FastcallPassesTheFirstTwo32BitIntegersInRegisters)
{
    StructVm s;
    Dll_Register(s.vm);
    EXPECT_EQ("true", s.text(s.evaluate("Dll.registerFunction('native_test_exports.dll', 'mix_fast', 'mixFast',"
                                        " 'fastcall', 'int', 'int', 'char*', 'double', 'int64', 'int')")));
    // 1.5 * 1000 + 2 * 100 + 3 * 10 + 4 * 7 + 5, then again to see the stack
    // come back balanced.
    EXPECT_EQ("1763 1763", s.text(s.evaluate("mixFast(2, 'four', 1.5, 0x300000000, 5) + ' ' +"
                                             " mixFast(2, 'four', 1.5, 0x300000000, 5)")));
}

}  // namespace
