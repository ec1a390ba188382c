/*
 * Shows a script's printed pages on screen by recording one page at a time into a metafile and
 * playing it back whenever the window paints. OpenPrintPreview hides the main window and creates
 * the frame, which prepares the printer, shows the first page and then answers its toolbar. The
 * print info is shared by all these steps and holds the printer context until Close ends the job.
 * Closing has two stages: Close gives back the printer and the main window, then WM_CLOSE destroys
 * the frame, which deletes itself.
 */
#include "objects/media/printer/print_preview_win32.h"

#include <algorithm>

#include "objects/desktop/main_window_win32.h"
#include "objects/media/printer/print_draw_win32.h"
#include "objects/media/printer/script_printer_win32.h"
#include "platform/classlib/window.h"

namespace {

constexpr int kToolbarHeight = 34;
constexpr int kMargin = 16;

class PreviewFrame : public classlib::Window {
public:
    bool Open();
    void Close();

protected:
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
    void PostNcDestroy() override;

private:
    void MakeToolbar();
    void ShowPage(int page);
    void Paint(HDC dc);
    RECT PageOnScreen() const;
    void PrintFromPreview();

    // Its printer_dc is null before preparation and after Close; Paint and Close test it for that.
    PrintInfo info_;
    HWND previous_main_ = nullptr;
    // The recorded page, owned by the frame: replaced by ShowPage and deleted with the window.
    HENHMETAFILE page_ = nullptr;
    // Set by the first Close, so the printer job is ended and the main window restored only once,
    // however many close requests arrive.
    bool ended_ = false;
    bool painting_suspended_ = false;
};

// Set before Open runs and cleared when the frame goes; it also keeps a second preview from
// opening.
PreviewFrame* g_preview = nullptr;

bool PreviewFrame::Open()
{
    classlib::WindowCreateArgs args;
    args.title = L"Print preview";
    args.style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // Made at the work area's size, so the window has it even where no
    // window manager acts on the maximised state.
    RECT work;
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        args.x = work.left;
        args.y = work.top;
        args.width = work.right - work.left;
        args.height = work.bottom - work.top;
    }
    if (!Create(args)) return false;
    MakeToolbar();
    // Read before the next line replaces it; Close needs the old handle to bring that window back.
    previous_main_ = GetMainHwnd();
    SetMainHwnd(hwnd());
    ShowWindow(hwnd(), SW_SHOWMAXIMIZED);

    CScriptPrinter& printer = CScriptPrinter::Instance();
    info_.preview = true;
    if (!printer.PreparePrinting(&info_)) {
        MessageBoxA(hwnd(), "The print preview could not be started: no printer is available.", "Print preview",
                    MB_OK | MB_ICONEXCLAMATION);
        // The window exists by now, unlike after a failed Create; OpenPrintPreview tells the two
        // failures apart by hwnd().
        return false;
    }
    printer.BeginPrinting(info_.printer_dc, &info_);
    ShowPage(info_.pages.from_page);
    return true;
}

void PreviewFrame::MakeToolbar()
{
    struct Button {
        const wchar_t* text;
        int id;
    } buttons[] = {{L"&Print...", kPreviewPrint}, {L"&Next Page", kPreviewNext},
                   {L"Pre&v Page", kPreviewPrevious}, {L"&Close", kPreviewClose}};
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    int x = 6;
    for (const Button& button : buttons) {
        // For a child window the menu argument is its id, which comes back in the low word of
        // WM_COMMAND and lets ShowPage find the button.
        HWND made = CreateWindowW(L"BUTTON", button.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, x, 5, 84, 24,
                                  hwnd(), (HMENU)(INT_PTR)button.id, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(made, WM_SETFONT, (WPARAM)font, 0);
        x += 90;
    }
}

// Prepares the page's device context and records the page into a metafile
// that refers to the printer, so it plays back at the page's proportions.
void PreviewFrame::ShowPage(int page)
{
    CScriptPrinter& printer = CScriptPrinter::Instance();
    HDC printer_dc = info_.printer_dc;
    for (;;) {
        info_.current_page = page;
        // Set again on each pass, so that a stop signalled for one page does not count against the
        // page before it.
        info_.continue_printing = true;
        printer.PrepareDC(printer_dc, &info_);
        // A page is past the end by its number or because PrepareDC cleared the flag. With pages 0
        // to 4, asking for 5 steps back to 4; the first page is kept even when it is past the end,
        // which ends the loop.
        bool past_end = page > info_.pages.max_page || !info_.continue_printing;
        if (!past_end || page <= info_.pages.min_page) break;
        --page;  // there is no such page: stay on the one before
    }
    // The metafile frame is in hundredths of a millimetre and HORZSIZE in millimetres: a page 210
    // mm wide gives 21000.
    RECT size = {0, 0, GetDeviceCaps(printer_dc, HORZSIZE) * 100, GetDeviceCaps(printer_dc, VERTSIZE) * 100};
    HDC recorder = CreateEnhMetaFileA(printer_dc, nullptr, &size, nullptr);
    if (recorder) {
        // The drawing area is in printer pixels, unlike the metafile frame above.
        info_.draw_rect = RECT{0, 0, GetDeviceCaps(printer_dc, HORZRES), GetDeviceCaps(printer_dc, VERTRES)};
        printer.PrintPage(recorder, &info_);
        if (page_) DeleteEnhMetaFile(page_);
        page_ = CloseEnhMetaFile(recorder);
    }
    EnableWindow(GetDlgItem(hwnd(), kPreviewPrevious), page > info_.pages.min_page);
    EnableWindow(GetDlgItem(hwnd(), kPreviewNext), page < info_.pages.max_page);
    InvalidateRect(hwnd(), nullptr, TRUE);
}

// The page's rectangle on screen: as large as the area below the toolbar
// allows, in the printer page's proportions, centred.
RECT PreviewFrame::PageOnScreen() const
{
    RECT client;
    GetClientRect(hwnd(), &client);
    int area_w = std::max(1, (int)client.right - 2 * kMargin);
    int area_h = std::max(1, (int)client.bottom - kToolbarHeight - 2 * kMargin);
    int page_w = std::max(1, GetDeviceCaps(info_.printer_dc, HORZSIZE));
    int page_h = std::max(1, GetDeviceCaps(info_.printer_dc, VERTSIZE));
    // Fits the width first and falls back to the height. A 1000 by 800 client leaves 968 by 734; a
    // 210 by 297 page would be 1369 high at full width, so it becomes 519 by 734 with its corner
    // at 240, 50.
    int w = area_w, h = MulDiv(area_w, page_h, page_w);
    if (h > area_h) {
        h = area_h;
        w = MulDiv(area_h, page_w, page_h);
    }
    int left = (client.right - w) / 2, top = kToolbarHeight + kMargin + (area_h - h) / 2;
    return RECT{left, top, left + w, top + h};
}

void PreviewFrame::Paint(HDC dc)
{
    RECT client;
    GetClientRect(hwnd(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_APPWORKSPACE));
    RECT toolbar = {0, 0, client.right, kToolbarHeight};
    FillRect(dc, &toolbar, GetSysColorBrush(COLOR_BTNFACE));
    // The background and toolbar are already painted, so a frame without a printer or in the
    // middle of printing still looks whole.
    if (!info_.printer_dc || painting_suspended_) return;

    RECT page = PageOnScreen();
    RECT shadow = {page.left + 3, page.top + 3, page.right + 3, page.bottom + 3};
    FillRect(dc, &shadow, GetSysColorBrush(COLOR_BTNSHADOW));
    HPEN outline = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_WINDOWFRAME));
    HGDIOBJ old_pen = SelectObject(dc, outline);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Rectangle(dc, page.left - 1, page.top - 1, page.right + 1, page.bottom + 1);
    // The old objects go back first, because the pen cannot be deleted while it is selected.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(outline);
    if (page_) PlayEnhMetaFile(dc, page_, &page);
}

void PreviewFrame::PrintFromPreview()
{
    // Paint messages handled while Print runs then leave the page out.
    painting_suspended_ = true;
    CScriptPrinter::Instance().Print();
    painting_suspended_ = false;
    Close();
}

void PreviewFrame::Close()
{
    if (!ended_) {
        ended_ = true;
        if (info_.printer_dc) {
            // The job ends while its context is still valid; the context is released only
            // afterwards.
            CScriptPrinter::Instance().EndPrinting(info_.printer_dc, &info_);
            CurrentPrintDevice().ReleaseDC(info_.printer_dc);
            info_.printer_dc = nullptr;
        }
        if (previous_main_) {
            ShowWindow(previous_main_, SW_SHOW);
        }
        SetMainHwnd(previous_main_);
    }
    // Posted, not sent, so the frame outlives the handler that called Close; WM_CLOSE then finds
    // ended_ set and only destroys the window.
    if (hwnd()) PostMessageW(hwnd(), WM_CLOSE, 0, 0);
}

LRESULT PreviewFrame::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case kPreviewPrint: PrintFromPreview(); return 0;
        // No range check is needed here, since ShowPage steps back from a page past the end.
        case kPreviewNext: ShowPage(info_.current_page + 1); return 0;
        case kPreviewPrevious: ShowPage(info_.current_page - 1); return 0;
        case kPreviewClose: Close(); return 0;
        }
        break;
    case WM_ERASEBKGND:
        // Claims the background as erased: Paint fills the whole client area itself, and erasing
        // first would flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd(), &paint);
        Paint(dc);
        EndPaint(hwnd(), &paint);
        return 0;
    }
    case WM_CLOSE:
        if (!ended_) Close();
        DestroyWindow(hwnd());
        return 0;
    }
    return DefaultHandling(msg, wparam, lparam);
}

// The last call the window makes on the frame. It must have been made with new, and nobody may
// touch it after its window is destroyed.
void PreviewFrame::PostNcDestroy()
{
    if (page_) DeleteEnhMetaFile(page_);
    if (g_preview == this) g_preview = nullptr;
    delete this;
}

}  // namespace

void OpenPrintPreview()
{
    if (g_preview || CScriptPrinter::Instance().busy()) return;
    HWND main = GetMainHwnd();
    if (main) ShowWindow(main, SW_HIDE);
    auto* frame = new PreviewFrame;
    g_preview = frame;
    if (!frame->Open()) {
        if (frame->hwnd()) {
            frame->Close();
            DestroyWindow(frame->hwnd());  // deletes the frame
        } else {
            // No window was made, so PostNcDestroy will not run; the frame, the pointer and the
            // hidden main window are put right by hand.
            delete frame;
            g_preview = nullptr;
            if (main) ShowWindow(main, SW_SHOW);
        }
    }
}

void ClosePrintPreview()
{
    if (!g_preview) return;
    PreviewFrame* frame = g_preview;
    frame->Close();
    // Destroys the window at once instead of waiting for the posted WM_CLOSE; the frame pointer is
    // dead afterwards.
    if (frame->hwnd()) DestroyWindow(frame->hwnd());
}

HWND PrintPreviewWindow() { return g_preview ? g_preview->hwnd() : nullptr; }
