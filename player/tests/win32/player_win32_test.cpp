/*
 * Runs the Windows parts of the player against the real system instead of mocks. One test writes a
 * small project to disk, packs it into a copy of a probe program and judges the result by that
 * program's exit code. Others point TMP and TEMP at chosen folders and restore them before
 * asserting, because the environment is shared by the whole test process. The remaining tests read
 * pixels back from a memory bitmap and capture the output of a console program.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "console_command.h"
#include "dialog_helpers.h"
#include "pack_player_win32.h"
#include "player_paths.h"
#include "probe_project.h"
#include "test_support.h"

namespace {

// Waits up to 60 seconds and gives the exit code, or 0xFFFFFFFF when the process cannot be
// started. A program still running at the timeout yields STILL_ACTIVE (259), so a comparison with
// 0 fails in that case too.
DWORD RunProgram(const std::string& command)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    // CreateProcessA takes its command line as a writable buffer, hence the private copy.
    std::string line = command;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0xFFFFFFFF;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// root must end with a backslash, since names are appended to it directly; the returned project
// path ends with one as well.
std::string MakeProject(const std::string& root)
{
    std::string project = root + "project\\";
    MakeDirectory(project);
    // "files" comes before its subfolders so that their parent already exists.
    for (const char* sub : {"scripts", "masks", "files", "files\\movies", "files\\data", "files\\support"})
        MakeDirectory(project + sub);
    WriteFileBytes(project + "project.txt", Bytes(probe::kProjectText));
    WriteFileBytes(project + "scripts\\" + probe::kScriptName + ".zsc", Bytes(probe::kScriptBytes));
    WriteFileBytes(project + "masks\\round.msk", probe::RoundMask());
    WriteFileBytes(project + "about.bmp", probe::AboutPicture());
    WriteFileBytes(project + "files\\movies\\start.swf", probe::StartMovie());
    WriteFileBytes(project + "files\\data\\places.txt", Bytes("Paris 10 20 30 40\r\n"));
    WriteFileBytes(project + "files\\support\\flashplayer.exe", Bytes("MZ installer"));
    return project;
}

TEST(PackedPlayer, ReadsItsOwnResourcesProfileAndArchive)
{
    ScratchFolder scratch;
    std::string project = MakeProject(scratch.path());
    // The probe program has to lie in the same folder as the test executable.
    std::string base = GetExeFolder() + "packed_probe.exe";
    std::string output = scratch.path() + "probe_packed.exe";

    std::string error;
    ASSERT_TRUE(WritePlayerExecutable(base, BuildProjectFolder(project), output, error)) << error;
    // The quotes keep a scratch path containing spaces together as one program name.
    EXPECT_EQ(RunProgram("\"" + output + "\" first"), 0u);
    EXPECT_EQ(RunProgram("\"" + output + "\" second"), 0u);

    // Packing the packed program again replaces its archive, not appends one.
    std::string again = scratch.path() + "probe_again.exe";
    // The base is now the packed output, not the bare probe. With the same project, an appended
    // second archive would make the new file larger than the first.
    ASSERT_TRUE(WritePlayerExecutable(output, BuildProjectFolder(project), again, error)) << error;
    EXPECT_EQ(ReadFileBytes(again).size(), ReadFileBytes(output).size());
    EXPECT_EQ(RunProgram("\"" + again + "\" second"), 0u);
}

TEST(WorkFolder, CreatedUnderTmpAndRemovedWithoutFollowingLinks)
{
    ScratchFolder base;
    char saved[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", saved, MAX_PATH);
    // Swaps the trailing backslash for a forward slash, so the prefix check below also proves that
    // the separator is normalized.
    SetEnvironmentVariableA("TMP", (base.path().substr(0, base.path().size() - 1) + "/").c_str());
    CreateTempFolder();
    // Restored before the first assertion, because a failing ASSERT leaves the test at once.
    SetEnvironmentVariableA("TMP", saved);
    std::string work = GetTempFolderPath();
    ASSERT_EQ(work.substr(0, base.path().size()), base.path());
    // 39 is the 38 characters of a braced GUID (36 plus two braces) and the closing backslash.
    EXPECT_EQ(work.size(), base.path().size() + 39);
    EXPECT_EQ(work.back(), '\\');
    ASSERT_TRUE(IsDirectory(work));

    // This folder lies beside the work folder and becomes the target of the link. A removal that
    // followed the link would delete keep.txt.
    std::string outside = base.path() + "outside\\";
    MakeDirectory(outside);
    WriteFileBytes(outside + "keep.txt", Bytes("keep"));
    MakeDirectory(work + "sub");
    WriteFileBytes(work + "sub\\f.txt", Bytes("x"));
    typedef BOOLEAN(WINAPI * CreateLink)(LPCSTR, LPCSTR, DWORD);
    // Looked up at run time, so the test still starts where kernel32 lacks the function; the
    // pointer is then null and no link is tried.
    auto create_link = reinterpret_cast<CreateLink>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CreateSymbolicLinkA")));
    // Wine 8 answers success without making the link, so the link case is
    // checked only where one really exists.
    std::string target = outside.substr(0, outside.size() - 1);
    // The attribute query confirms that the link exists, whatever the call answered.
    bool linked = create_link && create_link((work + "link").c_str(), target.c_str(), 1 /* directory */) &&
                  GetFileAttributesA((work + "link").c_str()) != INVALID_FILE_ATTRIBUTES;

    RemoveTempFolder();
    EXPECT_FALSE(PathExists(work));
    // Holds with or without a link; linked merely selects the failure text.
    EXPECT_TRUE(FileExists(outside + "keep.txt")) << (linked ? "through a link" : "no link made");
}

TEST(WorkFolder, TooLongTmpFallsBackToTemp)
{
    char saved_tmp[MAX_PATH] = "", saved_temp[MAX_PATH] = "";
    GetEnvironmentVariableA("TMP", saved_tmp, MAX_PATH);
    GetEnvironmentVariableA("TEMP", saved_temp, MAX_PATH);
    // 303 characters exceed the default limit of 260, so TMP must be passed over and TEMP taken.
    SetEnvironmentVariableA("TMP", ("C:\\" + std::string(300, 'x')).c_str());
    SetEnvironmentVariableA("TEMP", "C:\\windows\\temp");
    std::string folder;
    bool found = GetTempDirectory(folder);
    SetEnvironmentVariableA("TMP", saved_tmp);
    SetEnvironmentVariableA("TEMP", saved_temp);
    ASSERT_TRUE(found);
    EXPECT_EQ(folder, "C:\\windows\\temp");
}

// A 32-bit top-down DIB section of the given pixels (0xRRGGBB).
HBITMAP MakeBitmap(int width, int height, const uint32_t* pixels)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run from top to bottom, so pixels[0] is the top left
    // corner.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // At 32 bits a pixel the rows need no padding, so one copy covers the whole picture. A null
    // pixels leaves the bitmap for the caller to fill.
    if (bitmap && pixels) std::memcpy(bits, pixels, sizeof(uint32_t) * width * height);
    GdiFlush();
    return bitmap;
}

// The 2 x 2 picture is stretched to 4 x 4, so each source pixel covers a 2 x 2 block: target (3,
// 0) shows source (1, 0), and target (0, 3) shows source (0, 1), both red.
TEST(DialogHelpers, TransparentBlitKeepsTheBackgroundWhereTheBottomLeftColourIs)
{
    const uint32_t red = 0xFF0000, blue = 0x0000FF, white = 0xFFFFFF;
    const uint32_t picture[4] = {blue, red, red, white};  // bottom-left (row 1, column 0) is red
    HBITMAP bitmap = MakeBitmap(2, 2, picture);
    HBITMAP target_bitmap = MakeBitmap(4, 4, nullptr);
    ASSERT_TRUE(bitmap && target_bitmap);
    HDC screen = GetDC(nullptr);
    HDC target = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(target, target_bitmap);
    RECT all = {0, 0, 4, 4};
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
    FillRect(target, &all, green);
    // Unusual colours, so that a helper which changes the text or background colour without
    // restoring it is noticed.
    SetTextColor(target, RGB(1, 2, 3));
    SetBkColor(target, RGB(4, 5, 6));

    DrawBitmapTransparent(target, all, bitmap);
    EXPECT_EQ(GetPixel(target, 0, 0), RGB(0, 0, 255));    // blue kept
    EXPECT_EQ(GetPixel(target, 3, 0), RGB(0, 255, 0));    // red: background shows
    EXPECT_EQ(GetPixel(target, 0, 3), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(target, 3, 3), RGB(255, 255, 255));
    EXPECT_EQ(GetTextColor(target), RGB(1, 2, 3));
    EXPECT_EQ(GetBkColor(target), RGB(4, 5, 6));

    // The plain stretch has no transparent colour, so the corner that showed green now turns red.
    DrawBitmapStretched(target, all, bitmap);
    EXPECT_EQ(GetPixel(target, 3, 0), RGB(255, 0, 0));

    DeleteObject(green);
    // The bitmap must be selected out of the device context before it can be deleted.
    SelectObject(target, old);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
    DeleteObject(target_bitmap);
    DeleteObject(bitmap);
}

TEST(ConsoleCommand, CollectsOutputAndClosesThePipe)
{
    std::string out = RunConsoleCommand("cmd.exe /c echo quorvan");
    // Searched for rather than compared, since echo adds a line end.
    EXPECT_NE(out.find("quorvan"), std::string::npos) << out;
    EXPECT_EQ(RunConsoleCommand("no-such-program-here.exe"), "");
    // A command of exactly kMaxConsoleCommand characters already gives an empty result.
    EXPECT_EQ(RunConsoleCommand(std::string(kMaxConsoleCommand, 'x')), "");
}

}  // namespace
