// The options sheet and the About box under Wine: opened, read and changed
// from a helper thread while their modal loops run, closed, and the
// settings (and the stored profile value) checked afterwards. Screenshots
// check what the swatch and the About picture look like on the screen; they
// are left beside the program as options_sheet.png and about_box.png.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "about_box.h"
#include "byte_stream.h"
#include "dialog_answerer.h"
#include "flashctl_test_support.h"
#include "option_sheet.h"
#include "project_settings.h"
#include "screenshot.h"
#include "solid_pictures.h"
#include "win32_resources.h"

namespace {

// The two names form the registry path Software\QuorvanShellDialogsTest\profile, whose Settings
// key is deleted before and after each test.
constexpr char kProfileKey[] = "QuorvanShellDialogsTest";
constexpr char kProfileName[] = "profile";

// For ASCII text such as the scratch paths: each wide character is cut down to one char.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// --- Reading and driving a dialog from the answering thread -------------------

std::string ItemText(HWND dialog, int id)
{
    // Starts empty, so a missing control reads as an empty string. Text beyond 511 characters is
    // cut off.
    char text[512] = "";
    SendDlgItemMessageA(dialog, id, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// A message sent to another thread's window waits for the reply, so these helpers see the state
// after all earlier clicks and messages sent from the answering thread.
bool Checked(HWND dialog, int id) { return SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
bool Enabled(HWND dialog, int id) { return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE; }

// The page the sheet shows after switching to index.
HWND ShowPage(HWND sheet, int index)
{
    // A property page is created when it is first shown, so its handle can only be asked for after
    // the switch.
    SendMessageW(sheet, PSM_SETCURSEL, WPARAM(index), 0);
    return HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
}

RECT ScreenRectOf(HWND dialog, int id)
{
    // Stays all zero when the dialog has no such control.
    RECT rect = {0, 0, 0, 0};
    GetWindowRect(GetDlgItem(dialog, id), &rect);
    return rect;
}

// --- Screenshots ---------------------------------------------------------------

// Screenshots until the point shows the colour (painting may lag under load).
// Runs on a helper thread while the dialog's loop runs on the test's; the
// picture is kept beside the program under the given name.
bool ScreenShows(const wchar_t* name, POINT at, COLORREF color)
{
    // Five tries with 200 ms after each miss. A failed screenshot counts as a miss, and each try
    // replaces the file of the one before, so the last picture taken is the one that remains.
    for (int attempt = 0; attempt < 5; ++attempt) {
        Picture picture;
        if (TakeScreenshot(flashctl_test::ProgramFolder() + name, &picture) && picture.At(at.x, at.y) == color)
            return true;
        Sleep(200);
    }
    return false;
}

ProjectSettings SampleSettings()
{
    ProjectSettings s;
    s.windowShape = 2;
    s.borderStyle = 0x100;
    s.borderIcons = 0x111;
    s.scaleMode = 0x1;
    // The name must also be in the list of masks handed to the sheet, as it is in the first test,
    // to be an entry there.
    s.maskFile = "round";
    s.caption = "Sample player";
    s.windowSize = 3;
    s.width = 640;
    s.height = 480;
    s.pos = 9;
    s.x = 150;
    s.y = 20;
    s.contextMenu = 0x2 | 0x101;
    s.behaviourFlags = 0x1;
    s.soundHelpFlags = 0x1 | 0x100;
    // Three different channel values, so a swatch that swapped red and blue would not match.
    s.backgroundColor = RGB(0x56, 0x34, 0x12);
    s.appTexts[0] = "Sample Product";
    s.appTexts[3] = "All rights kept.";
    s.appTexts[6] = "1.2";
    s.aboutTexts[0] = "Our web site";
    s.aboutTexts[1] = "http://example.org/";
    s.aboutTexts[2] = "Write to us";
    s.aboutTexts[3] = "team@example.org";
    s.websiteColor = RGB(0, 0, 0xC0);
    s.emailColor = RGB(0xC0, 0, 0);
    s.websiteFont.height = -12;
    s.websiteFont.weight = 400;
    s.websiteFont.faceName = "Tahoma";
    s.emailFont = s.websiteFont;
    return s;
}

class ShellDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ole_.ok());
        ASSERT_TRUE(RegisterHyperlinkClass());
        SetApplicationProfile(kProfileKey, kProfileName);
        // A run that was cut short may have left stored options behind; the cancel test would then
        // find a value it did not write.
        DeleteStoredOptions();
    }
    void TearDown() override
    {
        DeleteStoredOptions();
        // The About box test installs an opener that refers to one of its local variables, so it
        // must not outlive that test.
        SetHyperlinkOpener(nullptr);
    }
    static void DeleteStoredOptions()
    {
        // Removes the key together with its values. If the key does not exist the call fails,
        // which changes nothing, and the result is not used.
        RegDeleteKeyA(HKEY_CURRENT_USER, (std::string("Software\\") + kProfileKey + "\\" + kProfileName + "\\Settings").c_str());
    }
    classlib::OleSession ole_;
};

TEST_F(ShellDialogs, OptionsSheetEditsTheSettingsAndStoresThem)
{
    ProjectSettings s = SampleSettings();
    OptionsContext context;
    context.settings = &s;
    context.maskNames = {"round", "star"};

    // Each flag starts as the opposite of what is expected, and the strings start empty, so a step
    // that was never reached fails its check instead of passing by chance.
    struct Seen {
        bool shapeClip = false, maskEnabled = false, maskEnabledAfterRectangle = true;
        LRESULT masks = 0;
        bool sizeEnabled = false, percentEnabled = true, positionEnabled = false;
        std::string xBeforePercent, xAfterPercent, unit;
        bool swatchShown = false, helpEnabled = true, swatchCheck = false;
        std::string anchorName;
    } seen;

    INT_PTR result;
    {
        // Has to be set up before the sheet opens, because ShowOptionsSheet does not return until
        // the sheet closes. The callback only fills seen; the checks follow once the sheet is
        // gone.
        DialogAnswerer answerer(L"Options", [&](HWND sheet) {
            HWND appearance = HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            seen.shapeClip = Checked(appearance, 1042);
            seen.maskEnabled = Enabled(appearance, 1043);
            seen.masks = SendDlgItemMessageA(appearance, 1043, CB_GETCOUNT, 0, 0);
            // BM_CLICK makes the button notify its page as a user's click does. Setting the check
            // mark by message would send no notification, and the mask list would stay enabled.
            SendDlgItemMessageA(appearance, 1040, BM_CLICK, 0, 0);  // "Rectangle"
            seen.maskEnabledAfterRectangle = Enabled(appearance, 1043);
            SendDlgItemMessageA(appearance, 1055, WM_SETTEXT, 0, LPARAM("Changed caption"));

            HWND size = ShowPage(sheet, 1);
            seen.sizeEnabled = Enabled(size, 1061);
            seen.percentEnabled = Enabled(size, 1063);
            seen.positionEnabled = Enabled(size, 1065);
            seen.xBeforePercent = ItemText(size, 1065);
            SendDlgItemMessageA(size, 1064, CB_SETCURSEL, 10, 0);
            // CB_SETCURSEL does not notify the parent, so the change is announced by hand;
            // otherwise the page would not learn of the new anchor and would not update its
            // fields.
            SendMessageA(size, WM_COMMAND, MAKEWPARAM(1064, CBN_SELCHANGE), LPARAM(GetDlgItem(size, 1064)));
            seen.xAfterPercent = ItemText(size, 1065);
            seen.unit = ItemText(size, 1069);
            char name[64] = "";
            SendDlgItemMessageA(size, 1064, CB_GETLBTEXT, 10, LPARAM(name));
            seen.anchorName = name;

            HWND misc = ShowPage(sheet, 4);
            seen.swatchCheck = Checked(misc, 1019);
            seen.helpEnabled = Enabled(misc, 1020);
            RECT swatch = ScreenRectOf(misc, 1091);
            // The point is in screen coordinates, since the screenshot covers the display, and
            // lies 5 pixels inside the swatch's corner. It has to be checked before the click
            // below removes the custom colour.
            seen.swatchShown = ScreenShows(L"options_sheet.png", POINT{swatch.left + 5, swatch.top + 5},
                                           RGB(0x56, 0x34, 0x12));
            SendDlgItemMessageA(misc, 1019, BM_CLICK, 0, 0);  // no custom background colour
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        });
        result = ShowOptionsSheet(nullptr, context, L"Options");
        EXPECT_TRUE(answerer.answered);
    }
    // 1 stands for OK here; the cancelled sheet in the next test returns 0.
    EXPECT_EQ(1, result);
    EXPECT_TRUE(seen.shapeClip);
    EXPECT_TRUE(seen.maskEnabled);
    EXPECT_EQ(2, seen.masks);
    EXPECT_FALSE(seen.maskEnabledAfterRectangle);
    EXPECT_TRUE(seen.sizeEnabled);
    EXPECT_FALSE(seen.percentEnabled);
    EXPECT_TRUE(seen.positionEnabled);
    EXPECT_EQ("150", seen.xBeforePercent);
    // Choosing entry 10 changes the x field from 150 to 50 and its unit to "%". The same 50 must
    // arrive in the settings after OK, together with pos 10.
    EXPECT_EQ("50", seen.xAfterPercent);
    EXPECT_EQ("%", seen.unit);
    EXPECT_EQ("Custom: Relative about screen", seen.anchorName);
    EXPECT_TRUE(seen.swatchCheck);
    EXPECT_FALSE(seen.helpEnabled);
    EXPECT_TRUE(seen.swatchShown);

    // Every shown page wrote its block; the others were never made.
    EXPECT_EQ(0u, s.windowShape);
    EXPECT_EQ("Changed caption", s.caption);
    // Choosing the rectangle only disables the mask list; the name chosen before is kept.
    EXPECT_EQ("round", s.maskFile);
    EXPECT_EQ(10u, s.pos);
    EXPECT_EQ(50, s.x);
    EXPECT_EQ(3u, s.windowSize);
    EXPECT_EQ(640, s.width);
    // It was 0x1 | 0x100 before: unchecking the background box cleared 0x1 and left 0x100 alone.
    EXPECT_EQ(0x100u, s.soundHelpFlags);
    EXPECT_EQ(RGB(0x56, 0x34, 0x12), s.backgroundColor);  // unchecking keeps the colour
    EXPECT_EQ(0x2u | 0x101u, s.contextMenu);              // the behaviour page was not shown

    std::vector<uint8_t> stored;
    ASSERT_TRUE(ApplicationProfile()->ReadBinary("Settings", "Options", stored));
    // The settings are written out again after the sheet has closed and compared byte for byte, so
    // the stored value must hold the edited state and not the one the sheet opened with.
    ByteWriter expected;
    WriteProjectSettings(s, expected);
    EXPECT_EQ(expected.Bytes(), stored);
}

TEST_F(ShellDialogs, CancelledSheetChangesNothing)
{
    ProjectSettings s = SampleSettings();
    OptionsContext context;
    context.settings = &s;
    INT_PTR result;
    {
        DialogAnswerer answerer(L"Options", [&](HWND sheet) {
            HWND appearance = HWND(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
            // Changes the field without applying it, so that Cancel has something to discard.
            SendDlgItemMessageA(appearance, 1055, WM_SETTEXT, 0, LPARAM("Not kept"));
            SendMessageW(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
        result = ShowOptionsSheet(nullptr, context, L"Options");
    }
    EXPECT_EQ(0, result);
    EXPECT_EQ("Sample player", s.caption);
    std::vector<uint8_t> stored;
    // SetUp deleted the value, so a successful read here could only mean that the cancelled sheet
    // stored something.
    EXPECT_FALSE(ApplicationProfile()->ReadBinary("Settings", "Options", stored));
}

TEST_F(ShellDialogs, AboutBoxShowsTheProjectsTextsPictureAndLinks)
{
    const COLORREF picture_color = RGB(0x20, 0x90, 0x40);
    const std::wstring picture = flashctl_test::ScratchPath(L"about.bmp");
    // The file has to be there before the dialog is built from its path, and is deleted only after
    // DoModal has returned.
    ASSERT_TRUE(flashctl_test::WriteBytes(picture, SolidBmp(64, 32, picture_color)));
    ProjectSettings s = SampleSettings();
    std::vector<std::string> opened;
    SetHyperlinkOpener([&](const std::string& address) { opened.push_back(address); });

    struct Seen {
        std::string product, version, notice, website, email, memory1, memory2;
        int websiteWidth = 0, declaredWidth = 0;
        bool pictureShown = false;
    } seen;
    INT_PTR result;
    {
        DialogAnswerer answerer(L"About", [&](HWND about) {
            seen.product = ItemText(about, 6003);
            seen.version = ItemText(about, 6004);
            seen.notice = ItemText(about, 6005);
            seen.website = ItemText(about, 6010);
            seen.email = ItemText(about, 6011);
            seen.memory1 = ItemText(about, 6012);
            seen.memory2 = ItemText(about, 6013);
            RECT link = ScreenRectOf(about, 6010), area = ScreenRectOf(about, 6000);
            seen.websiteWidth = link.right - link.left;
            RECT declared = {0, 0, 195, 10};
            // Turns 195 by 10 dialog units into pixels for this dialog's font, so the width
            // comparison does not depend on font size or screen resolution. As left is 0, right is
            // the width.
            MapDialogRect(about, &declared);
            seen.declaredWidth = declared.right;
            // The middle of control 6000 must show the bitmap's single colour, which proves that
            // the picture was loaded and painted.
            seen.pictureShown = ScreenShows(L"about_box.png", POINT{(area.left + area.right) / 2, (area.top + area.bottom) / 2},
                                            picture_color);
            // Pressed and released over the e-mail link: opened once.
            HWND email = GetDlgItem(about, 6011);
            // The messages follow a real click: move to (2, 2), press and release there, then move
            // away. They are sent, so each is handled before the next one.
            SendMessageA(email, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
            SendMessageA(email, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
            SendMessageA(email, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
            // The negative position lies outside the link. MAKELPARAM keeps the low 16 bits of
            // each value, which read as signed give -5 again.
            SendMessageA(email, WM_MOUSEMOVE, 0, MAKELPARAM(-5, -5));
            // Posted, so the answering thread does not wait on the dialog while it closes.
            PostMessageW(about, WM_COMMAND, IDOK, 0);
        });
        CAboutDlg dialog(Narrow(picture), "About me", s, nullptr);
        result = dialog.DoModal();
        EXPECT_TRUE(answerer.answered);
    }
    DeleteFileW(picture.c_str());
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ("Sample Product", seen.product);
    // The settings hold only "1.2"; the box puts "Version " in front of it.
    EXPECT_EQ("Version 1.2", seen.version);
    EXPECT_EQ("All rights kept.", seen.notice);
    EXPECT_EQ("Our web site", seen.website);
    EXPECT_EQ("Write to us", seen.email);
    // A find result of 0 means that the text begins with this label. The figures after it depend
    // on the machine and are not compared.
    EXPECT_EQ(0u, seen.memory1.find("Physical memory available to Windows:\t"));
    EXPECT_EQ(0u, seen.memory2.find("Memory usage:\t\t\t\t"));
    EXPECT_GT(seen.websiteWidth, 6);
    EXPECT_LT(seen.websiteWidth, seen.declaredWidth);  // fitted to its caption
    EXPECT_TRUE(seen.pictureShown);
    // The link shows aboutTexts[2] but opens aboutTexts[3], with "mailto:" put in front. One
    // element proves that press and release together open it once.
    EXPECT_EQ(std::vector<std::string>{"mailto:team@example.org"}, opened);
}

TEST_F(ShellDialogs, HoverButtonStripHasThreeFrames)
{
    // The button has no window: the strip is loaded and its frame size read without a dialog.
    CHoverButton button;
    EXPECT_EQ(1, button.LoadBitmaps(155));
    EXPECT_EQ(16, button.frameWidth);
    EXPECT_EQ(16, button.frameHeight);
}

}  // namespace
