// The service objects under Wine with a main frame in this process: the
// clipboard with text and pictures of the screen and the movie, drops onto
// the movie and a drag out of it, tray events and the status bar's panes,
// progress and layout.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/vm/script_interp.h"
#include "flashctl_test_support.h"
#include "main_frame.h"
#include "main_frame_fixture.h"
#include "objects/desktop/appservices/drop_target_win32.h"
#include "objects/desktop/script_hooks_win32.h"
#include "objects/media/image/picture_capture.h"
#include "player_state.h"
#include "solid_pictures.h"
#include "swf_writer.h"
#include "test_support.h"
#include "window_options.h"

namespace {

// The same colour in two byte orders: the movie writer takes red in the high byte, while GDI's
// COLORREF keeps red in the low byte. Comparisons with pixels must use the second constant.
constexpr uint32_t kMovieBackground = 0x2080C0;            // 0xRRGGBB
constexpr COLORREF kMovieBackgroundRef = RGB(0x20, 0x80, 0xC0);

// The pixel (x, y from the top) of a packed DIB of 24 bits, as a COLORREF.
COLORREF DibPixel(const std::vector<uint8_t>& dib, int x, int y)
{
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    // DIB rows are padded to a multiple of 4 bytes: 10 pixels need 30 bytes and take 32, while 20
    // pixels fill 60 exactly.
    size_t stride = (size_t(header.biWidth) * 3 + 3) & ~size_t(3);
    // A positive height means the rows are stored bottom up, so in a picture 40 high the row y =
    // 39 comes first in memory.
    int row = header.biHeight > 0 ? header.biHeight - 1 - y : y;
    const uint8_t* p = dib.data() + header.biSize + size_t(row) * stride + size_t(x) * 3;
    // Each pixel is stored as blue, green, red. With 24 bits there is no colour table, so the
    // pixels follow the header directly.
    return RGB(p[2], p[1], p[0]);
}

// Returns an empty vector when the clipboard can't be opened or holds no picture, so callers check
// the size before they read a header. The bytes are copied out before the clipboard closes,
// because the block belongs to the clipboard.
std::vector<uint8_t> ClipboardDib()
{
    std::vector<uint8_t> bytes;
    if (!OpenClipboard(nullptr)) return bytes;
    if (HGLOBAL block = static_cast<HGLOBAL>(GetClipboardData(CF_DIB))) {
        const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
        if (data) bytes.assign(data, data + GlobalSize(block));
        GlobalUnlock(block);
    }
    CloseClipboard();
    return bytes;
}

// A CF_HDROP block naming the paths.
std::vector<uint8_t> DropFilesBlock(const std::vector<std::string>& paths)
{
    // The vector starts zeroed, so the header fields not set below are zero.
    std::vector<uint8_t> block(sizeof(DROPFILES));
    auto* header = reinterpret_cast<DROPFILES*>(block.data());
    header->pFiles = sizeof(DROPFILES);
    header->fWide = FALSE;
    // The range ends one past the text to take in the terminating zero. Together with the extra
    // zero after the loop this gives the double-terminated list the format requires: two paths a
    // and b become a, 0, b, 0, 0.
    for (const std::string& path : paths) block.insert(block.end(), path.c_str(), path.c_str() + path.size() + 1);
    block.push_back(0);
    return block;
}

// Clipboard text ends at its terminator, not at the block's size, so the zero is part of the bytes
// here and in UnicodeBytes.
std::vector<uint8_t> TextBytes(const std::string& text) { return std::vector<uint8_t>(text.c_str(), text.c_str() + text.size() + 1); }
std::vector<uint8_t> UnicodeBytes(const std::wstring& text)
{
    const auto* p = reinterpret_cast<const uint8_t*>(text.c_str());
    return std::vector<uint8_t>(p, p + (text.size() + 1) * sizeof(wchar_t));
}

// A path as the text of a script string literal, quotes included.
std::string Quoted(const std::string& path)
{
    std::string text = "\"";
    // Backslashes are doubled because the script parser would read a single one as the start of an
    // escape. Quotes need no such care, as Windows paths can't contain them.
    for (char c : path) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text + "\"";
}

// Gives each test an initialized frame playing a one-frame movie of a single known colour, so a
// captured pixel can be checked against kMovieBackgroundRef.
class ServiceObjects : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        ProjectSettingsRecord().behaviourFlags = 0x1;
        // Declares the script variable log, to which the drop handlers append.
        resources_.AddScript("Initialize", "var log = \"\";");
        // The frame is topmost because ScreenPixel reads the real screen, where another window
        // could cover it.
        ASSERT_NO_FATAL_FAILURE(MakeInitializedFrame(HWND_TOPMOST, 300, 200, 400, 300));
        swf::Writer movie;
        movie.set_background(kMovieBackground);
        movie.show_frame();
        movie_ = scratch_.path() + "movie.swf";
        ASSERT_TRUE(WriteFileBytes(movie_, movie.finish()));
        frame_->LoadStartMovie(movie_);
        // Messages are pumped so that the movie can load and paint before a test captures it.
        Pump(300);
    }
    void TearDown() override
    {
        // Dropping is switched off while the Flash window still exists, since the drop target is
        // registered on that window. The frame is null when SetUp stopped early.
        if (frame_) Eval("_DragDrop_.enable = false;");
        MainFrameFixture::TearDown();
    }
    // The screen's pixel, read once the window has had time to paint.
    COLORREF ScreenPixel(int x, int y)
    {
        HDC screen = GetDC(nullptr);
        COLORREF color = GetPixel(screen, x, y);
        ReleaseDC(nullptr, screen);
        return color;
    }

    ScratchFolder scratch_;
    std::string movie_;
};

TEST_F(ServiceObjects, ClipboardText)
{
    EXPECT_EQ("true", Eval("_Clipboard_.copyText(\"caf\\u00e9 and more\");"));
    EXPECT_EQ("true", Eval("_Clipboard_.paste() == \"caf\\u00e9 and more\";"));
    // Only text is on the clipboard at this point, so asking for a picture gives null.
    EXPECT_EQ("(null)", Eval("_Clipboard_.pasteBitmap();"));

    // An empty but accessible clipboard pastes an empty string.
    ASSERT_TRUE(OpenClipboard(frame_->hwnd()));
    // Emptying the clipboard needs it open, and the frame passed to OpenClipboard becomes its
    // owner.
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ("", Eval("_Clipboard_.paste();"));
    EXPECT_EQ("string", Eval("typeof _Clipboard_.paste();"));
}

TEST_F(ServiceObjects, ClipboardPicturesOfTheMovieAndTheScreen)
{
    RECT client;
    // Without arguments the whole movie is copied, so the picture must match the client area of
    // the Flash window.
    GetClientRect(frame_->GetFlashHwnd(), &client);
    EXPECT_EQ("true", Eval("_Clipboard_.copyBitmap_Movie();"));
    std::vector<uint8_t> dib = ClipboardDib();
    ASSERT_GE(dib.size(), 40u);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    EXPECT_EQ(client.right, header.biWidth);
    EXPECT_EQ(client.bottom, header.biHeight);
    EXPECT_EQ(24, header.biBitCount);
    EXPECT_EQ(kMovieBackgroundRef, DibPixel(dib, 2, 2));
    EXPECT_EQ(std::to_string(client.right) + "x" + std::to_string(client.bottom),
              Eval("var p = _Clipboard_.pasteBitmap(); p.width + \"x\" + p.height;"));

    // A part of the movie is that part, not the whole movie squeezed into it.
    EXPECT_EQ("true", Eval("_Clipboard_.copyBitmap_Movie(10, 20, 30, 60);"));
    dib = ClipboardDib();
    ASSERT_GE(dib.size(), 40u);
    std::memcpy(&header, dib.data(), sizeof header);
    // The arguments are left, top, right, bottom: 30 - 10 = 20 wide and 60 - 20 = 40 high. Pixel
    // (19, 39) is then the last one, which shows that the picture is painted right to its corner.
    EXPECT_EQ(20, header.biWidth);
    EXPECT_EQ(40, header.biHeight);
    EXPECT_EQ(kMovieBackgroundRef, DibPixel(dib, 19, 39));

    // The screen: a rectangle, and the whole screen when none is given.
    EXPECT_EQ("true", Eval("_Clipboard_.copyBitmap_Screen(10, 5, 30, 25);"));
    // Both sides are 20: 30 - 10 across and 25 - 5 down.
    EXPECT_EQ("20x20", Eval("var s = _Clipboard_.pasteBitmap(); s.width + \"x\" + s.height;"));
    EXPECT_EQ("true", Eval("_Clipboard_.copyBitmap_Screen();"));
    HDC screen = GetDC(nullptr);
    const int width = GetDeviceCaps(screen, HORZRES), height = GetDeviceCaps(screen, VERTRES);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(std::to_string(width) + "x" + std::to_string(height),
              Eval("var w = _Clipboard_.pasteBitmap(); w.width + \"x\" + w.height;"));
}

TEST_F(ServiceObjects, MovieFramesRenderOffScreenOnlyForExistingFiles)
{
    EXPECT_EQ(nullptr, RenderMovieFrame(scratch_.path() + "missing.swf", 40, 30, 0));

    // Without a carried control the renderer creates the registered one.
    using RegisterProc = HRESULT(STDAPICALLTYPE*)();
    HMODULE control = LoadLibraryW(flashctl_test::OcxPath().c_str());
    ASSERT_NE(nullptr, control);
    auto call = [&](const char* name) {
        return reinterpret_cast<RegisterProc>(reinterpret_cast<void*>(GetProcAddress(control, name)))();
    };
    // The control is registered just for the one render. It is unregistered before the frame is
    // checked, because a failing ASSERT leaves the test at once and would leave the registration
    // behind.
    ASSERT_EQ(S_OK, call("DllRegisterServer"));
    HBITMAP frame = RenderMovieFrame(movie_, 40, 30, 0);
    call("DllUnregisterServer");
    FreeLibrary(control);
    ASSERT_NE(nullptr, frame);
    EXPECT_EQ(nullptr, GetDlgItem(frame_->hwnd(), 0xFFFF));  // its window is gone again

    size_t size = 0;
    // The first call has no buffer and only reports the size; the second fills a buffer of that
    // size.
    ASSERT_TRUE(BitmapToPackedDib(frame, nullptr, &size));
    std::vector<uint8_t> dib(size);
    ASSERT_TRUE(BitmapToPackedDib(frame, dib.data(), &size));
    DeleteObject(frame);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib.data(), sizeof header);
    EXPECT_EQ(40, header.biWidth);
    EXPECT_EQ(30, header.biHeight);
    EXPECT_EQ(kMovieBackgroundRef, DibPixel(dib, 1, 1));
}

TEST_F(ServiceObjects, DropsReachTheHandlersOnce)
{
    // Each handler appends a word to log, so the text compared later shows which handlers ran, in
    // what order and how often.
    Eval("function entered() { log += \"enter \"; }"
         "function enteredFiles() { log += \"enterFiles \"; }"
         "function over() { log += \"over \"; }"
         "function left() { log += \"leave \"; }"
         "function text(t) { log += \"text[\" + t + \"] \" + (this == _DragDrop_) + \" \"; }"
         "function files(list) { log += \"files \" + list.length + \" \" + list[0] + \",\" + list[2] + \" \"; }"
         "_DragDrop_.onDragEnter_Text = entered; _DragDrop_.onDragEnter_Files = enteredFiles;"
         "_DragDrop_.onDragOver_Text = over; _DragDrop_.onDragLeave = left;"
         "_DragDrop_.onDropText = text; _DragDrop_.onDropFiles = files;");
    // Enabling twice checks that the second assignment, made while the target is already
    // registered, leaves dropping enabled.
    EXPECT_EQ("true", Eval("_DragDrop_.enable = true; _DragDrop_.enable = true; _DragDrop_.enable;"));
    // The target really is the Flash window's.
    CScriptDropTarget other;
    EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(frame_->GetFlashHwnd(), &other));

    // The target's methods are called directly in the order OLE would use, so no mouse or drag
    // loop is needed.
    IDropTarget& target = ScriptDropTarget();
    const POINTL at = {5, 5};
    DWORD effect = DROPEFFECT_COPY;

    // The two formats carry different words so that the log tells which one was used: the Unicode
    // text wins over the narrow one.
    IDataObject* text = NewDragDataObject(
        {{CF_UNICODETEXT, UnicodeBytes(L"wide \u00e9")}, {CF_TEXT, TextBytes("narrow")}});
    EXPECT_EQ(S_OK, target.DragEnter(text, MK_LBUTTON, at, &effect));
    EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
    EXPECT_EQ(S_OK, target.DragOver(MK_LBUTTON, at, &effect));
    EXPECT_EQ(S_OK, target.Drop(text, 0, at, &effect));
    EXPECT_EQ(DWORD(DROPEFFECT_COPY), effect);
    // The test holds its own reference to the data object and gives it up after the drop.
    text->Release();
    EXPECT_EQ("true", Eval("log == \"enter over text[wide \\u00e9] true \";")) << Eval("log;");

    Eval("log = \"\";");
    // The third path contains a space, which shows that the list is split at the zeros and not at
    // blanks. The handler logs the count and the first and third paths.
    IDataObject* list = NewDragDataObject({{CF_HDROP, DropFilesBlock({"C:\\a.txt", "C:\\b.txt", "C:\\c d.txt"})}});
    target.DragEnter(list, MK_LBUTTON, at, &effect);
    target.Drop(list, 0, at, &effect);
    list->Release();
    EXPECT_EQ("enterFiles files 3 C:\\a.txt,C:\\c d.txt ", Eval("log;"));

    // Nothing droppable: no handler runs and the answer is no effect.
    Eval("log = \"\";");
    // A picture is neither text nor files. The enter and drop handlers stay silent, and DragLeave
    // still runs its own, so "leave " is the whole log.
    IDataObject* other_data = NewDragDataObject({{CF_DIB, std::vector<uint8_t>(64, 0)}});
    target.DragEnter(other_data, MK_LBUTTON, at, &effect);
    EXPECT_EQ(DWORD(DROPEFFECT_NONE), effect);
    target.DragLeave();
    target.Drop(other_data, 0, at, &effect);
    EXPECT_EQ(DWORD(DROPEFFECT_NONE), effect);
    other_data->Release();
    EXPECT_EQ("leave ", Eval("log;"));

    EXPECT_EQ("false", Eval("_DragDrop_.enable = false; _DragDrop_.enable;"));
    // A window can have one drop target, so this registration succeeds only if disabling removed
    // the script's target. It is revoked again because other lives on the stack and ends with the
    // test.
    EXPECT_EQ(S_OK, RegisterDragDrop(frame_->GetFlashHwnd(), &other));
    RevokeDragDrop(frame_->GetFlashHwnd());
}

TEST_F(ServiceObjects, DraggingOutOffersWhatTheHandlerAnswers)
{
    ScriptInterp* interp = frame_->scripts().interp();
    ASSERT_NE(nullptr, interp);
    ScriptVM* vm = interp->vm;

    // The script's last value is left in vm->result, which is read before another Eval replaces
    // it.
    Eval("\"dragged \\u00e9\";");
    std::vector<DragItem> items = DragItemsForValue(vm, vm->result);
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(CF_TEXT, items[0].format);
    // Text is offered in both forms, the narrow one first; \xE9 is the single byte for e acute in
    // the Western code page.
    EXPECT_EQ(TextBytes("dragged \xE9"), items[0].bytes);
    EXPECT_EQ(CF_UNICODETEXT, items[1].format);
    EXPECT_EQ(UnicodeBytes(L"dragged \u00e9"), items[1].bytes);

    // The comma expression first copies an 8 by 4 piece of the screen and then yields the picture
    // pasted from it.
    Eval("var picture = (_Clipboard_.copyBitmap_Screen(0, 0, 8, 4), _Clipboard_.pasteBitmap()); picture;");
    items = DragItemsForValue(vm, vm->result);
    ASSERT_EQ(1u, items.size());
    EXPECT_EQ(CF_DIB, items[0].format);
    // A 40-byte header and 4 rows of 8 * 3 = 24 bytes, which need no padding.
    EXPECT_EQ(40u + 4 * 24, items[0].bytes.size());

    // Only while dropping is enabled is the handler asked; the drag ends
    // at once since no button is held.
    Eval("var asked = 0; _DragDrop_.onDragGetData = function () { asked++; return \"out\"; };");
    BeginMovieDrag();
    EXPECT_EQ("0", Eval("asked;"));
    Eval("_DragDrop_.enable = true;");
    BeginMovieDrag();
    EXPECT_EQ("1", Eval("asked;"));
}

TEST_F(ServiceObjects, TrayEventsGoToTheHandlersWithTheTrayAsThis)
{
    const std::string icon = scratch_.path() + "tray.ico";
    ASSERT_TRUE(WriteFileBytes(icon, SolidIcon(RGB(0x40, 0xC0, 0x20))));
    Eval("_Tray_.icon = " + Quoted(icon) + "; _Tray_.tip = \"tip\";");
    EXPECT_EQ("true", Eval("_Tray_.add();"));
    // The second add answers false because the icon is already there.
    EXPECT_EQ("false", Eval("_Tray_.add();"));
    EXPECT_EQ("true", Eval("_Tray_.balloonIcon = \"WARNING\"; _Tray_.balloonTip = \"b\"; _Tray_.showBalloonTip();"));

    Eval("var got = \"\"; _Tray_.useDefaultHandler = false;"
         "_Tray_.onLClicked = function () { got += \"L\" + (this == _Tray_); };"
         "_Tray_.onRDblClicked = function () { got += \"RR\"; };");
    // Only the first two messages have a handler set, so the button press and the mouse move add
    // nothing to got. The "true" after L shows that the handler's this is the tray object.
    for (UINT mouse : {WM_LBUTTONUP, WM_RBUTTONDBLCLK, WM_LBUTTONDOWN, WM_MOUSEMOVE})
        SendMessageW(frame_->hwnd(), WM_TRAYNOTIFY, kTrayIconId, mouse);
    EXPECT_EQ("LtrueRR", Eval("got;"));

    // The handlers outlive collections although no script value holds them.
    Eval("_Tray_.onLClicked = function () { got += \"L\" + (this == _Tray_); };");
    ScriptVM* vm = frame_->scripts().interp()->vm;
    // A collection at every check, while the loop keeps allocating, would free an unprotected
    // handler and reuse its memory. The loop's own functions add "?", so a mix-up would show in
    // got.
    vm->collect_at_every_check = true;
    Eval("for (var i = 0; i < 200; i++) { var f = function () { got += \"?\"; }; var o = {a: i, b: \"x\" + i}; }");
    vm->collect_at_every_check = false;
    SendMessageW(frame_->hwnd(), WM_TRAYNOTIFY, kTrayIconId, WM_LBUTTONUP);
    EXPECT_EQ("LtrueRRLtrue", Eval("got;"));

    EXPECT_EQ("true", Eval("_Tray_.remove();"));
    // The tray record is shared by the whole process, so default handling is turned on again after
    // the test.
    Eval("_Tray_.useDefaultHandler = true;");
}

TEST_F(ServiceObjects, StatusBarPanesProgressAndLayout)
{
    HWND bar = frame_->statusBar();
    RECT before;
    // Taken before the bar is shown; both later layout checks compare with this height.
    GetClientRect(frame_->GetFlashHwnd(), &before);
    EXPECT_EQ("true", Eval("_StatusBar_.init([\"CAPS\", \"Page\"]);"));
    EXPECT_EQ(3, int(SendMessageW(bar, SB_GETPARTS, 0, 0)));
    EXPECT_EQ("true", Eval("_StatusBar_.show();"));
    EXPECT_TRUE(IsWindowVisible(bar));
    RECT bar_rect, after;
    GetWindowRect(bar, &bar_rect);
    GetClientRect(frame_->GetFlashHwnd(), &after);
    EXPECT_GE(bar_rect.bottom - bar_rect.top, 20);
    // The movie gives up exactly the bar's height, which shows that show() makes the frame lay out
    // again.
    EXPECT_EQ(before.bottom - (bar_rect.bottom - bar_rect.top), after.bottom);

    const std::string icon = scratch_.path() + "pane.ico";
    ASSERT_TRUE(WriteFileBytes(icon, SolidIcon(RGB(0x40, 0xC0, 0x20))));
    EXPECT_EQ("true", Eval("_StatusBar_.setPaneIcon(1, " + Quoted(icon) + ");"));
    HICON first = reinterpret_cast<HICON>(SendMessageW(bar, SB_GETICON, 1, 0));
    EXPECT_NE(nullptr, first);
    // Two texts and "Ready" make panes 0 to 2, so index 3 names no pane.
    EXPECT_EQ("false", Eval("_StatusBar_.setPaneIcon(3, " + Quoted(icon) + ");"));
    // Each call loads an icon of its own (a shared one would stay for the
    // process's life), and the pane lets the one it replaces go.
    EXPECT_EQ("true", Eval("_StatusBar_.setPaneIcon(1, " + Quoted(icon) + ");"));
    HICON second = reinterpret_cast<HICON>(SendMessageW(bar, SB_GETICON, 1, 0));
    EXPECT_NE(nullptr, second);
    EXPECT_NE(first, second);
    ICONINFO info = {};
    // GetIconInfo fails for a destroyed handle, which makes it a test of whether the pane let the
    // icon go.
    EXPECT_FALSE(GetIconInfo(first, &info));
    // Without a file the call clears the icon, and the one it held is destroyed too.
    EXPECT_EQ("true", Eval("_StatusBar_.setPaneIcon(1);"));
    EXPECT_EQ(0, SendMessageW(bar, SB_GETICON, 1, 0));
    EXPECT_FALSE(GetIconInfo(second, &info));

    // Pane 0 stretches and takes no width. Bad indexes make setPaneText answer false, while
    // disablePane and setPaneBorder answer true and change nothing.
    EXPECT_EQ("false", Eval("_StatusBar_.setPaneWidth(0, 50);"));
    EXPECT_EQ("true", Eval("_StatusBar_.setPaneWidth(2, 60);"));
    EXPECT_EQ("false", Eval("_StatusBar_.setPaneText(3, \"x\");"));
    EXPECT_EQ("true", Eval("_StatusBar_.disablePane(9, true) && _StatusBar_.setPaneBorder(-1, true);"));

    // Half of pane 0 fills with the progress colour; 101 removes the bar.
    Eval("_StatusBar_.backgroundColor = 0x00FFFFFF; _StatusBar_.progressBarColor = 0x000000FF;"
         "_StatusBar_.progress = 50;");
    int parts[3] = {};
    SendMessageW(bar, SB_GETPARTS, 3, LPARAM(parts));
    const int y = (bar_rect.top + bar_rect.bottom) / 2;
    // Pane 0 starts at the left, so its right edge is also its width. With an edge at 200 the
    // points lie at 50 and 150, on either side of a fill that ends near 100.
    const int filled_x = bar_rect.left + parts[0] / 4, empty_x = bar_rect.left + parts[0] * 3 / 4;
    auto painted = [&](COLORREF left, COLORREF right) {
        return PumpUntil([&] {
            // The bar is repainted on each try, because the screen may not show the new state at
            // the first read.
            RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            return ScreenPixel(filled_x, y) == left && ScreenPixel(empty_x, y) == right;
        });
    };
    EXPECT_TRUE(painted(RGB(255, 0, 0), RGB(255, 255, 255)))
        << std::hex << ScreenPixel(filled_x, y) << " " << ScreenPixel(empty_x, y);
    Eval("_StatusBar_.progress = 101;");
    EXPECT_TRUE(painted(RGB(255, 255, 255), RGB(255, 255, 255)));

    EXPECT_EQ("true", Eval("_StatusBar_.hide();"));
    EXPECT_FALSE(IsWindowVisible(bar));
    GetClientRect(frame_->GetFlashHwnd(), &after);
    // Hiding the bar returns the whole height to the movie.
    EXPECT_EQ(before.bottom, after.bottom);
}

}  // namespace
