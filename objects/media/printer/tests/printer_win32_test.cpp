// The Printer class under Wine with a test printer: a memory page the size
// of the screen stands in for the device, and the document calls are
// recorded. Wine's own printer paths (none installed) are in the script
// corpus.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/corelib/tests/script_runner.h"
#include "objects/desktop/dialogs/font_object_class.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/media/image/image_data.h"
#include "objects/media/printer/print_preview_win32.h"
#include "objects/media/printer/printer_class.h"
#include "objects/media/printer/script_printer_win32.h"

namespace {

class TestPrinter : public PrintDevice {
public:
    bool has_default = true;
    bool dialog_answer = true;
    int start_doc_result = 1;
    std::vector<std::string> calls;
    std::string document;
    PrintPageLimits offered{-1, -1, -1, -1};
    bool status_visible = false;
    bool cancel_in_status = false;  // presses the status window's Cancel when a page starts
    bool quit_in_page = false;      // the application is told to quit while a page prints
    std::vector<std::vector<uint32_t>> pages;  // each printed page's pixels, top row first
    int width = 0, height = 0;

    TestPrinter()
    {
        HDC dc = CreateCompatibleDC(nullptr);
        width = GetDeviceCaps(dc, HORZRES);
        height = GetDeviceCaps(dc, VERTRES);
        DeleteDC(dc);
    }
    ~TestPrinter() override
    {
        SetPrintDevice(nullptr);
        GlobalFree(mode_);
    }

    HDC DefaultPrinterDC(PrintInfo* info) override { return has_default ? MakePage(info) : nullptr; }

    // "Test Printer", portrait, A4, one copy.
    HGLOBAL DefaultDevMode() override
    {
        if (!has_default) return nullptr;
        if (!mode_) {
            mode_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
            auto* mode = static_cast<DEVMODEA*>(GlobalLock(mode_));
            strcpy(reinterpret_cast<char*>(mode->dmDeviceName), "Test Printer");
            mode->dmSize = sizeof *mode;
            mode->dmOrientation = DMORIENT_PORTRAIT;
            mode->dmPaperSize = DMPAPER_A4;
            mode->dmCopies = 1;
            GlobalUnlock(mode_);
        }
        return mode_;
    }

    bool ShowPrintDialog(HWND, PrintInfo* info) override
    {
        calls.push_back("dialog");
        offered = info->pages;
        if (!dialog_answer) return false;
        info->printer_dc = MakePage(info);
        return true;
    }

    int StartDoc(HDC, const DOCINFOA* doc) override
    {
        calls.push_back("StartDoc");
        document = doc->lpszDocName;
        return start_doc_result;
    }
    int StartPage(HDC dc) override
    {
        calls.push_back("StartPage");
        RECT all = {0, 0, width, height};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HWND status = FindWindowA("QvPrintingStatus", nullptr);
        status_visible = status && IsWindowVisible(status);
        if (cancel_in_status && status) PostMessageA(status, WM_COMMAND, IDCANCEL, 0);
        if (quit_in_page) PostQuitMessage(7);
        return 1;
    }
    int EndPage(HDC) override
    {
        calls.push_back("EndPage");
        GdiFlush();
        pages.emplace_back(bits_, bits_ + (size_t)width * height);
        return 1;
    }
    int EndDoc(HDC) override { calls.push_back("EndDoc"); return 1; }
    int AbortDoc(HDC) override { calls.push_back("AbortDoc"); return 1; }
    void ReleaseDC(HDC dc) override
    {
        DeleteDC(dc);
        DeleteObject(bitmap_);
        bitmap_ = nullptr;
    }

    uint32_t Pixel(size_t page, int x, int y) const { return pages.at(page)[(size_t)y * width + x] & 0xFFFFFF; }

private:
    HDC MakePage(PrintInfo* info)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        BITMAPINFO format = {};
        format.bmiHeader.biSize = sizeof format.bmiHeader;
        format.bmiHeader.biWidth = width;
        format.bmiHeader.biHeight = -height;
        format.bmiHeader.biPlanes = 1;
        format.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
        bits_ = static_cast<uint32_t*>(bits);
        SelectObject(dc, bitmap_);
        info->device_name = "Test Printer";
        info->port_name = "TEST:";
        return dc;
    }

    HGLOBAL mode_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
};

struct PrinterScript : ScriptRunner {
    PrinterScript() : ScriptRunner({FontObject_Register, Image_Register, Printer_Register}) {}
};

// Presses OK on the first message box with this title that shows up, from
// another thread while the test's thread is inside the box's own loop.
class MessageBoxCloser {
public:
    explicit MessageBoxCloser(const char* title)
        : thread_([this, title] {
              // Until the box shows up, however loaded the machine: the test
              // stops the search once the call that shows it has returned.
              while (!stop_) {
                  if (HWND box = FindWindowA("#32770", title)) {
                      PostMessageA(box, WM_COMMAND, IDOK, 0);
                      closed = true;
                      return;
                  }
                  Sleep(50);
              }
          })
    {
    }
    ~MessageBoxCloser()
    {
        stop_ = true;
        thread_.join();
    }
    std::atomic<bool> closed{false};

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A 4 x 4 magenta 24-bit BMP file in the temporary folder; removed again.
struct MagentaPicture {
    MagentaPicture()
    {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        path = std::string(folder) + "qv_printer_test.bmp";
        BITMAPFILEHEADER file = {};
        BITMAPINFOHEADER info = {};
        uint8_t pixels[4 * 12];
        for (int i = 0; i < 16; ++i) {
            pixels[i * 3] = 255;  // blue
            pixels[i * 3 + 1] = 0;
            pixels[i * 3 + 2] = 255;  // red
        }
        file.bfType = 0x4D42;
        file.bfOffBits = sizeof file + sizeof info;
        file.bfSize = file.bfOffBits + sizeof pixels;
        info.biSize = sizeof info;
        info.biWidth = 4;
        info.biHeight = 4;
        info.biPlanes = 1;
        info.biBitCount = 24;
        FILE* out = fopen(path.c_str(), "wb");
        fwrite(&file, sizeof file, 1, out);
        fwrite(&info, sizeof info, 1, out);
        fwrite(pixels, sizeof pixels, 1, out);
        fclose(out);
    }
    ~MagentaPicture() { DeleteFileA(path.c_str()); }
    // The path as a script string literal.
    std::string literal() const
    {
        std::string text = "'";
        for (char c : path) text += c == '\\' ? std::string("\\\\") : std::string(1, c);
        return text + "'";
    }
    std::string path;
};

// The preview closes through a posted WM_CLOSE.
void PumpUntilPreviewCloses()
{
    for (DWORD end = GetTickCount() + 30000; PrintPreviewWindow() && GetTickCount() < end; Sleep(10)) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
}

const char kRecorder[] = R"(
    var log = [];
    Printer.onPreparePrinting = function(n) { log.push('prepare'); };
    Printer.onBeginPrinting = function(n) { log.push('begin'); };
    Printer.onNewPage = function(page) { log.push('new ' + page); };
    Printer.onPrint = function(page) { log.push('print ' + page); };
    Printer.onEndPrinting = function(n) { log.push('end'); };
)";

TEST(PrinterJob, PageCountNumbersPagesFromZeroAndTheDialogOffersThem)
{
    TestPrinter device;
    SetPrintDevice(&device);
    PrinterScript script;
    ASSERT_EQ(script.run(std::string(kRecorder) + R"(
        Printer.onPreparePrinting = function(n) { this.pageCount = 3; log.push('prepare'); };
        Printer.title = 'Quarterly report';
        Printer.print();
        log.join(','))"),
              "prepare,begin,new 0,new 0,print 0,new 1,new 1,print 1,new 2,new 2,print 2,end");
    EXPECT_EQ(device.offered.min_page, 0);
    EXPECT_EQ(device.offered.max_page, 2);
    EXPECT_EQ(device.offered.from_page, 0);
    EXPECT_EQ(device.offered.to_page, 2);
    EXPECT_EQ(device.document, "Quarterly report");
    EXPECT_EQ(device.pages.size(), 3u);
    EXPECT_EQ(device.calls.back(), "EndDoc");
    EXPECT_TRUE(device.status_visible);
}

TEST(PrinterJob, AnOpenEndedJobPrintsUntilAHandlerStopsIt)
{
    TestPrinter device;
    SetPrintDevice(&device);
    PrinterScript script;
    EXPECT_EQ(script.run(std::string(kRecorder) + R"(
        Printer.onNewPage = function(page) { if (page == 3) this.continuePrinting = false; };
        Printer.print();
        log.join(','))"),
              "prepare,begin,print 1,print 2,end");
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"dialog", "StartDoc", "StartPage", "EndPage", "StartPage", "EndPage", "EndDoc"}));
}

TEST(PrinterJob, SilentJobsUseTheDefaultPrinterWithoutAnyDialog)
{
    TestPrinter device;
    SetPrintDevice(&device);
    PrinterScript script;
    EXPECT_EQ(script.run(std::string(kRecorder) + R"(
        Printer.onPreparePrinting = function(n) { this.silent = true; this.pageCount = 1; };
        Printer.title = '0123456789012345678901234567890123456789';
        Printer.print();
        log.join(','))"),
              "begin,new 0,new 0,print 0,end");
    EXPECT_EQ(device.calls.front(), "StartDoc");
    EXPECT_FALSE(device.status_visible);
    EXPECT_EQ(device.document, "0123456789012345678901234567890");
}

TEST(PrinterJob, CancelledOrUnstartableJobsPrintNothing)
{
    TestPrinter device;
    SetPrintDevice(&device);
    device.dialog_answer = false;
    PrinterScript script;
    EXPECT_EQ(script.run(std::string(kRecorder) + "Printer.print(); log.join(',')"), "prepare");
    EXPECT_EQ(device.calls, (std::vector<std::string>{"dialog"}));

    device.dialog_answer = true;
    device.start_doc_result = -1;
    device.calls.clear();
    MessageBoxCloser closer("Print");
    EXPECT_EQ(script.run("log = []; Printer.print(); log.join(',')"),
              "prepare,begin,end");
    EXPECT_EQ(device.calls, (std::vector<std::string>{"dialog", "StartDoc"}));
    EXPECT_TRUE(closer.closed);
}

TEST(PrinterJob, CancellingInTheStatusWindowAbortsTheDocument)
{
    TestPrinter device;
    SetPrintDevice(&device);
    device.cancel_in_status = true;
    PrinterScript script;
    EXPECT_EQ(script.run(std::string(kRecorder) + R"(
        Printer.onPreparePrinting = function(n) { this.pageCount = 3; };
        Printer.print();
        log.join(','))"),
              "begin,new 0,new 0,print 0,end");
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"dialog", "StartDoc", "StartPage", "EndPage", "AbortDoc"}));
}

// A quit that arrives while the job keeps messages flowing stops the job and
// stays in the queue, so the application's own loop still ends.
TEST(PrinterJob, AQuitDuringTheJobAbortsItAndStaysInTheQueue)
{
    TestPrinter device;
    SetPrintDevice(&device);
    device.quit_in_page = true;
    PrinterScript script;
    script.run(std::string(kRecorder) + R"(
        Printer.onPreparePrinting = function(n) { this.pageCount = 3; };
        Printer.print();
        log.join(','))");
    EXPECT_EQ(device.calls,
              (std::vector<std::string>{"dialog", "StartDoc", "StartPage", "EndPage", "AbortDoc"}));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 7u);
}

// The settings are the default printer's; they change only from inside a
// job, where the job's device context takes them too.
TEST(PrinterJob, SettingsAreReadAlwaysAndWrittenOnlyInsideAJob)
{
    TestPrinter device;
    SetPrintDevice(&device);
    PrinterScript script;
    EXPECT_EQ(script.run(R"(
        var seen = [Printer.orientation, Printer.paperSize, Printer.copies, Printer.printerIndex];
        Printer.orientation = true;
        Printer.paperSize = 1;
        seen.push(Printer.orientation, Printer.paperSize);
        Printer.onBeginPrinting = function() {
            this.orientation = true;
            this.paperSize = 1;
            this.copies = 0;  // not a count: ignored
            this.copies = 2;
            this.copies = -1;
        };
        Printer.onPreparePrinting = function() { this.silent = true; this.pageCount = 1; };
        Printer.print();
        seen.push(Printer.orientation, Printer.paperSize, Printer.copies);
        seen.join(','))"),
              "false,9,1,-1,false,9,true,1,2");
}

TEST(PrinterDrawing, ShapesTextAndPicturesLandOnThePage)
{
    TestPrinter device;
    SetPrintDevice(&device);
    MagentaPicture picture;
    PrinterScript script;
    EXPECT_EQ(script.run("var file = " + picture.literal() + ";" + R"(
        var results = [];
        var kept;
        Printer.onPreparePrinting = function() { this.silent = true; this.pageCount = 1; };
        Printer.onPrint = function(page) {
            kept = this;
            results.push(this.pageWidth, this.pageHeight);
            this.fillRect(10, 10, 90, 40, 0x0000FF);
            this.fillRect(200, 10, 50, 50, { color: 0x00FF00 });
            this.pen = { width: 3, color: 0xFF0000 };
            this.brush = { color: 0x00FFFF };
            this.rectangle(300, 10, 60, 60);
            this.line(10, 200, 110, 200);
            var picture = Image.load(file);
            this.printImage(picture, 400, 10, 40, 40);
            this.printImage(file, 500, 10, 40, 40);
            var pictureSize = this.getImageSize(picture);  // the page has the screen's resolution here
            results.push(pictureSize.width + 'x' + pictureSize.height);
            this.printImage('missing.bmp', 0, 0, 10, 10);
            var size = this.getTextExtent('Hello');
            results.push(size.width > 0 && size.height > 0);
            var wide = this.getTabbedTextExtent('a\tb');
            results.push(wide.width > size.width / 5);
            results.push(this.printText2('fits', 10, 300, 400, 100));
            var rest = this.printText2('one two three four five six', 10, 300, size.width * 2, size.height);
            results.push(rest);
            var wrapped = this.getWrappedTextExtent('one two three four five six', size.width * 2);
            results.push(wrapped.width == size.width * 2 && wrapped.height > size.height);
            results.push(this.getTextHeight('x', 0, 0, 100, 100, false) == size.height);
            results.push(this.printText('abc', 0, 0, 10));
            var big = new FontObject();
            big.name = 'Tahoma';
            big.size = 48;
            this.font = big;
            results.push(this.getTextExtent('Hello').height > size.height * 2);
            this.font = 'not a font';  // ignored: the big font stays
            results.push(this.getTextExtent('Hello').height > size.height * 2);
        };
        Printer.print();
        results.push(kept.pageWidth, kept.continuePrinting);
        kept.fillRect(0, 0, 10, 10, 0);
        results.join(','))"),
              std::to_string(device.width) + "," + std::to_string(device.height) +
                  ",4x4,true,true,null,three four five six,true,true,undefined,true,true,-1,undefined");
    ASSERT_EQ(device.pages.size(), 1u);
    EXPECT_EQ(device.Pixel(0, 50, 30), 0xFF0000u);   // COLORREF 0x0000FF is red
    EXPECT_EQ(device.Pixel(0, 220, 30), 0x00FF00u);
    EXPECT_EQ(device.Pixel(0, 330, 40), 0xFFFF00u);  // the yellow brush inside the rectangle
    EXPECT_EQ(device.Pixel(0, 301, 40), 0x0000FFu);  // its blue pen
    EXPECT_EQ(device.Pixel(0, 50, 200), 0x0000FFu);  // the line, with the same pen
    EXPECT_EQ(device.Pixel(0, 420, 30), 0xFF00FFu);  // the Image object
    EXPECT_EQ(device.Pixel(0, 520, 30), 0xFF00FFu);  // the picture file
    EXPECT_EQ(device.Pixel(0, 5, 5), 0xFFFFFFu);     // untouched paper
}

// The preview under the test printer: it takes the main window's place,
// shows the printed page, pages on, and gives the main window back.
TEST(PrinterPreview, ShowsThePagesAndRestoresTheMainWindow)
{
    TestPrinter device;
    SetPrintDevice(&device);
    HWND main = CreateWindowA("STATIC", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                              nullptr, nullptr);
    SetMainHwnd(main);
    {
        PrinterScript script;
        std::string opened = script.run(std::string(kRecorder) + R"(
            Printer.onPreparePrinting = function() { this.pageCount = 2; log.push('prepare'); };
            Printer.onPrint = function(page) {
                log.push('print ' + page);
                this.fillRect(0, 0, this.pageWidth, this.pageHeight / 2, page == 0 ? 0x0000FF : 0x00FF00);
                this.printText2('Page ' + page + ' of the preview', 40, this.pageHeight * 3 / 4, 600, 100);
                this.ellipse(this.pageWidth - 200, this.pageHeight * 3 / 4, 100, 100);
            };
            Printer.printPreview();
            log.join(','))");
        EXPECT_EQ(opened, "prepare,begin,new 0,print 0");
        HWND preview = PrintPreviewWindow();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(GetMainHwnd(), preview);
        EXPECT_FALSE(IsWindowVisible(main));
        EXPECT_TRUE(IsZoomed(preview));
        char title[64] = {};
        GetWindowTextA(preview, title, sizeof title);
        EXPECT_STREQ(title, "Print preview");

        // The top half of the page on screen carries the page's colour.
        auto colour_at_page_top = [&] {
            UpdateWindow(preview);
            RECT client;
            GetClientRect(preview, &client);
            HDC dc = GetDC(preview);
            COLORREF colour = GetPixel(dc, client.right / 2, client.bottom / 2 - client.bottom / 8);
            ReleaseDC(preview, dc);
            return colour;
        };
        EXPECT_EQ(colour_at_page_top(), RGB(255, 0, 0));
        if (const char* hold = getenv("QV_PREVIEW_HOLD_MS")) {  // time for a screenshot by hand
            for (DWORD end = GetTickCount() + atoi(hold); GetTickCount() < end; Sleep(20)) {
                MSG msg;
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            }
        }
        SendMessageA(preview, WM_COMMAND, kPreviewNext, 0);
        EXPECT_EQ(colour_at_page_top(), RGB(0, 255, 0));
        SendMessageA(preview, WM_COMMAND, kPreviewNext, 0);  // there is no page 2: stays on page 1
        SendMessageA(preview, WM_COMMAND, kPreviewClose, 0);
        EXPECT_EQ(script.run("log.slice(4).join(',')"), "new 1,print 1,new 2,new 1,print 1,end");
        PumpUntilPreviewCloses();
        EXPECT_EQ(PrintPreviewWindow(), nullptr);
        EXPECT_EQ(GetMainHwnd(), main);
        EXPECT_TRUE(IsWindowVisible(main));
    }
    SetMainHwnd(nullptr);
    DestroyWindow(main);
}

TEST(PrinterPreview, PrintingFromThePreviewRunsAJobAndCloses)
{
    TestPrinter device;
    SetPrintDevice(&device);
    PrinterScript script;
    script.run(std::string(kRecorder) + R"(
        Printer.onPreparePrinting = function() { this.pageCount = 1; log.push('prepare'); };
        Printer.printPreview();)");
    HWND preview = PrintPreviewWindow();
    ASSERT_NE(preview, nullptr);
    SendMessageA(preview, WM_COMMAND, kPreviewPrint, 0);
    EXPECT_EQ(script.run("log.join(',')"),
              "prepare,begin,new 0,print 0,prepare,begin,new 0,new 0,print 0,end,end");
    EXPECT_EQ(device.calls, (std::vector<std::string>{"dialog", "StartDoc", "StartPage", "EndPage", "EndDoc"}));
    PumpUntilPreviewCloses();
    EXPECT_EQ(PrintPreviewWindow(), nullptr);
}

TEST(PrinterPreview, WithoutAPrinterTheUserIsToldAndNothingStaysOpen)
{
    TestPrinter device;
    SetPrintDevice(&device);
    device.has_default = false;
    device.dialog_answer = false;
    PrinterScript script;
    MessageBoxCloser closer("Print preview");
    script.run("Printer.printPreview()");
    EXPECT_TRUE(closer.closed);
    EXPECT_EQ(PrintPreviewWindow(), nullptr);
    EXPECT_EQ(GetMainHwnd(), nullptr);
}

}  // namespace
