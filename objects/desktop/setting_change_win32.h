// Tells every top-level window that a system setting changed. Windows only.
#pragma once

// WM_WININICHANGE to every top-level window, each handling it in turn; a
// hung window is skipped (and none is waited for longer than a few seconds)
// rather than stopping the player.
void BroadcastSettingChange();
