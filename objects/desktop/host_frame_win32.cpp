/*
 * Keeps one process-wide pointer to the installed frame, without owning it; readers go through
 * MainHostFrame, which yields null while the frame has no window.
 */
#include "objects/desktop/host_frame_win32.h"

namespace {
HostFrame* g_frame = nullptr;
}  // namespace

FrameFlags& MainFrameFlags()
{
    static FrameFlags flags;
    return flags;
}

HostFrame* MainHostFrame() { return g_frame && g_frame->FrameWindow() ? g_frame : nullptr; }

void InstallHostFrame(HostFrame* frame) { g_frame = frame; }

void RemoveHostFrame(HostFrame* frame)
{
    if (g_frame == frame) g_frame = nullptr;
}

HWND MainFlashHwnd()
{
    HostFrame* frame = MainHostFrame();
    return frame ? frame->FlashHwnd() : nullptr;
}
