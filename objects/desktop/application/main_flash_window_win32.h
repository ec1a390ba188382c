// The main frame's Flash host window, for the application's classes; null
// without a main frame. Windows only.
#pragma once

#include "player/shell/main_frame.h"

inline CShockwaveFlash* MainFlashWindow()
{
    CMainFrame* frame = CMainFrame::Instance();
    return frame ? &frame->GetFlashWnd() : nullptr;
}
