// Application in quorvan.exe under Wine: a packed project whose Initialize
// script chooses the start movie, hears that it was loaded and keeps an
// interval timer running, all written to the trace log it opens.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "file_system.h"
#include "packed_player_process.h"
#include "swf_writer.h"
#include "test_support.h"
#include "work_folder.h"

namespace {

// One frame with nothing but a background colour, so the colour seen in the window tells which
// movie is playing.
std::vector<uint8_t> Movie(uint32_t background)
{
    swf::Writer movie;
    movie.set_background(background);
    movie.show_frame();
    return movie.finish();
}

TEST(ApplicationInPlayer, TheScriptChoosesTheStartMovieAndItsTimerRuns)
{
    ScratchFolder scratch;
    const std::string root = scratch.path(), project = root + "project\\";
    // The empty entry stands for the project folder itself, and parents come before their children
    // in the list.
    for (const char* sub : {"", "scripts", "files", "files\\movies"}) MakeDirectory(project + sub);
    MakeDirectory(root + "tmp");
    WriteFileBytes(project + "project.txt", Bytes("identity = Quorvan Tests/Application\n"
                                                  "startMovie = movies\\start.swf\n"
                                                  "caption = Application test\n"
                                                  "borderStyle = 0x100\nborderIcons = 0x111\n"
                                                  "windowSize = 3\nwidth = 420\nheight = 330\n"
                                                  "pos = 9\nx = 40\ny = 50\nbehaviourFlags = 1\n"));
    WriteFileBytes(project + "scripts\\_GetFlashPlayer.zss", Bytes("\"flashctl.ocx\";\n"));
    // The trace file is opened first so that the later trace lines land in it. tick writes only on
    // its third call, so the single line "ticked 3" shows both that the timer repeats and that the
    // extra argument reaches the function.
    WriteFileBytes(project + "scripts\\Initialize.zss",
                   Bytes("Application.traceToFile(\"events.txt\");\n"
                         "Application.onGetMovie = function (o) { trace(\"asked\"); o.value = \"chosen.swf\"; return true; };\n"
                         "Application.onMovieLoaded = function (path) { trace(\"loaded \" + path); };\n"
                         "var ticks = 0;\n"
                         "function tick(word) { ticks++; if (ticks == 3) trace(word + \" 3\"); }\n"
                         "Application.setInterval(tick, 20, \"ticked\");\n"));
    WriteFileBytes(project + "files\\movies\\start.swf", Movie(0x2080C0));
    // This movie lies beside the packed player and not in the project's files, and its colour
    // differs from that of start.swf, which the project settings name.
    WriteFileBytes(root + "chosen.swf", Movie(0x30A050));

    ASSERT_NO_FATAL_FAILURE(PackPlayer(project, root));
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(StartPackedPlayer(root, "", &process));

    // Reads the log afresh on every call, because the other process is still adding to it.
    auto events = [&] {
        std::vector<uint8_t> bytes = ReadFileBytes(root + "events.txt");
        return std::string(bytes.begin(), bytes.end());
    };
    EXPECT_TRUE(WaitUntil([&] { return events().find("ticked 3") != std::string::npos; }, 30000)) << events();
    // Position 0 means the log begins with these two lines: the handler was asked first, the load
    // was announced next, and no tick line came before them.
    EXPECT_EQ(0u, events().find("asked\r\nloaded chosen.swf\r\n")) << events();

    // The chosen movie plays: its background shows in the window.
    HWND window = nullptr;
    EXPECT_TRUE(WaitUntil([&] { return (window = FindWindowA(nullptr, "Application test")) != nullptr; }, 10000));
    if (window) {
        // 0x30A050 split into red, green and blue. Had the script's answer been ignored, the
        // window would show 0x20, 0x80, 0xC0 from start.swf.
        EXPECT_TRUE(ClientAreaShows(window, RGB(0x30, 0xA0, 0x50)));
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
    bool ended = WaitForSingleObject(process.hProcess, 15000) == WAIT_OBJECT_0;
    // A player that does not close in time is ended here so that it cannot outlive the test; its
    // exit code is then 1, which fails the check below as well.
    if (!ended) TerminateProcess(process.hProcess, 1);
    // Starts at 1 so that a failed query of the exit code cannot pass for a clean end.
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    EXPECT_TRUE(ended);
    EXPECT_EQ(0u, code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace
