// quorvan.exe: the player.
#include <windows.h>

#include <cstdlib>

#include "player_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    // Static, so the pointer kept by its constructor stays valid after WinMain.
    static CPlayerApp app;
    return app.Run(__argc, __argv);
}
