#include "objects/desktop/setting_change_win32.h"

#include <windows.h>

namespace {

constexpr UINT kBroadcastTimeout = 5000;  // ms each window gets to handle a setting change

}  // namespace

void BroadcastSettingChange()
{
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(HWND_BROADCAST, WM_WININICHANGE, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, kBroadcastTimeout,
                        &answer);
}
