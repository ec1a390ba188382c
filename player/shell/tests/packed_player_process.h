// A packed player run as a process of its own, for the end-to-end tests
// under Wine: packed from a project folder beside a copy of the stand-in
// control, started in its folder with a TMP of its own, and its window's
// painting checked on the screen.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "pack_player_win32.h"
#include "test_support.h"
#include "work_folder.h"

// Packs the project folder into root + "player.exe" beside the control file.
// Call it through ASSERT_NO_FATAL_FAILURE.
inline void PackPlayer(const std::string& project, const std::string& root)
{
    std::string error;
    ASSERT_TRUE(WritePlayerExecutable(GetExeFolder() + "quorvan.exe", BuildProjectFolder(project), root + "player.exe",
                                      error))
        << error;
    ASSERT_TRUE(CopyFileA((GetExeFolder() + "flashctl.ocx").c_str(), (root + "flashctl.ocx").c_str(), FALSE));
}

// Starts root + "player.exe" in root, with root + "tmp" as its TMP.
inline bool StartPackedPlayer(const std::string& root, const std::string& arguments, PROCESS_INFORMATION* process)
{
    char saved[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", saved, MAX_PATH);
    SetEnvironmentVariableA("TMP", (root + "tmp").c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    std::string line = "\"" + root + "player.exe\"" + arguments;
    BOOL started =
        CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, root.c_str(), &startup, process);
    SetEnvironmentVariableA("TMP", saved);
    return started != FALSE;
}

// Waits (10 s at most) until the window's client area shows the colour near
// its top-left corner: Wine may be slow to paint under load.
inline bool ClientAreaShows(HWND window, COLORREF color)
{
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    return WaitUntil(
        [&] {
            HDC screen = GetDC(nullptr);
            COLORREF c = GetPixel(screen, origin.x + 6, origin.y + 6);
            ReleaseDC(nullptr, screen);
            return c == color;
        },
        10000);
}
