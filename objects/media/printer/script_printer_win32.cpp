/*
 * Runs print jobs and keeps the printer choice they use. Print refuses to nest, PreparePrinting
 * lets the script set the job up and obtains a printer device context, RunJob walks the pages and
 * fires the handlers around them, and Print then releases the context. The default context, the
 * print dialog and the document and page calls go through the current PrintDevice, which
 * SetPrintDevice can replace. The DEVMODE and DEVNAMES handles are kept by the application object
 * when there is one, otherwise by two globals here.
 */
#include "objects/media/printer/script_printer_win32.h"

#include <commdlg.h>

#include <cstring>

#include "objects/desktop/main_window_win32.h"
#include "objects/media/printer/print_draw_win32.h"
#include "objects/media/printer/printing_status_win32.h"
#include "player/shell/player_app.h"
#include "player/shell/small_dialogs.h"

namespace {

// Printer device defaults kept here when no application object holds them
// (the script runner and tests).
HGLOBAL g_own_mode = nullptr;
HGLOBAL g_own_names = nullptr;

// PD_RETURNDEFAULT makes PrintDlgA fill in handles for the default printer without showing a
// dialog. It requires both handles to be null on entry, which the zeroed structure ensures.
bool LoadDeviceDefaults(HGLOBAL* mode, HGLOBAL* names)
{
    PRINTDLGA request = {};
    request.lStructSize = sizeof request;
    request.Flags = PD_RETURNDEFAULT;
    if (!PrintDlgA(&request)) return false;
    *mode = request.hDevMode;
    *names = request.hDevNames;
    return true;
}

// A new printer choice: the application takes the handles, else they are
// kept here.
void KeepPrinterHandles(HGLOBAL mode, HGLOBAL names)
{
    if (CPlayerApp::Instance()) {
        SetAppPrinterHandles(mode, names);
        return;
    }
    // The comparison protects a handle that is handed in again: freeing it would leave the global
    // pointing at released memory.
    if (g_own_mode && g_own_mode != mode) GlobalFree(g_own_mode);
    if (g_own_names && g_own_names != names) GlobalFree(g_own_names);
    g_own_mode = mode;
    g_own_names = names;
}

// The application's printer handles, loading the system's default first
// when none are kept yet.
bool DeviceDefaults(HGLOBAL* mode, HGLOBAL* names)
{
    if (CPlayerApp* app = CPlayerApp::Instance()) {
        if (!app->printerDevNames) {
            HGLOBAL new_mode, new_names;
            if (!LoadDeviceDefaults(&new_mode, &new_names)) return false;
            SetAppPrinterHandles(new_mode, new_names);
        }
        *mode = app->printerDevMode;
        *names = app->printerDevNames;
        return *names != nullptr;
    }
    if (!g_own_names && !LoadDeviceDefaults(&g_own_mode, &g_own_names)) return false;
    *mode = g_own_mode;
    *names = g_own_names;
    return true;
}

// DEVNAMES stores its strings as offsets from its own start, so the handle must be locked while
// this copies one out.
std::string DevNamesText(const DEVNAMES* names, WORD offset) { return reinterpret_cast<const char*>(names) + offset; }

// A printer DC from DEVMODE and DEVNAMES handles, with the device and port
// names for the status window.
HDC CreatePrinterDC(HGLOBAL mode_handle, HGLOBAL names_handle, PrintInfo* info)
{
    auto* names = static_cast<DEVNAMES*>(GlobalLock(names_handle));
    if (!names) return nullptr;
    // A null mode is allowed; the device context then starts with the driver's default settings.
    // The locks are held until CreateDCA has read the DEVMODE.
    auto* mode = mode_handle ? static_cast<DEVMODEA*>(GlobalLock(mode_handle)) : nullptr;
    std::string driver = DevNamesText(names, names->wDriverOffset);
    info->device_name = DevNamesText(names, names->wDeviceOffset);
    info->port_name = DevNamesText(names, names->wOutputOffset);
    HDC dc = CreateDCA(driver.c_str(), info->device_name.c_str(), nullptr, mode);
    if (mode) GlobalUnlock(mode_handle);
    GlobalUnlock(names_handle);
    return dc;
}

class SystemPrintDevice : public PrintDevice {
public:
    HDC DefaultPrinterDC(PrintInfo* info) override
    {
        HGLOBAL mode, names;
        if (!DeviceDefaults(&mode, &names)) return nullptr;
        return CreatePrinterDC(mode, names, info);
    }

    HGLOBAL DefaultDevMode() override
    {
        HGLOBAL mode = nullptr, names = nullptr;
        return DeviceDefaults(&mode, &names) ? mode : nullptr;
    }

    bool ShowPrintDialog(HWND owner, PrintInfo* info) override
    {
        // With nothing installed the dialog could only say so.
        if (EnumerateInstalledPrinters().count() == 0) return false;
        // DeviceDefaults may fail, so both start as null and the dialog then opens without a
        // preset printer.
        HGLOBAL mode = nullptr, names = nullptr;
        DeviceDefaults(&mode, &names);
        PRINTDLGA request = {};
        request.lStructSize = sizeof request;
        request.hwndOwner = owner;
        // The dialog may replace or free the handles it is given, and cancelling frees them below,
        // so it works on copies and the kept choice stays untouched.
        request.hDevMode = mode ? CopyHandle(mode) : nullptr;
        request.hDevNames = names ? CopyHandle(names) : nullptr;
        request.Flags = PD_RETURNDC | PD_USEDEVMODECOPIESANDCOLLATE | PD_NOSELECTION;
        request.nMinPage = Word(info->pages.min_page);
        request.nMaxPage = Word(info->pages.max_page);
        request.nFromPage = Word(info->pages.from_page);
        request.nToPage = Word(info->pages.to_page);
        request.nCopies = 1;
        if (!PrintDlgA(&request)) {
            if (request.hDevMode) GlobalFree(request.hDevMode);
            if (request.hDevNames) GlobalFree(request.hDevNames);
            return false;
        }
        // The flag is set only when the user chose a page range; otherwise the numbers
        // PreparePrinting filled in stand.
        if (request.Flags & PD_PAGENUMS) {
            info->pages.from_page = request.nFromPage;
            info->pages.to_page = request.nToPage;
        }
        info->printer_dc = request.hDC;
        if (request.hDevNames) {
            auto* chosen = static_cast<DEVNAMES*>(GlobalLock(request.hDevNames));
            if (chosen) {
                info->device_name = DevNamesText(chosen, chosen->wDeviceOffset);
                info->port_name = DevNamesText(chosen, chosen->wOutputOffset);
                GlobalUnlock(request.hDevNames);
            }
        }
        // Passes the handles on to their keeper, so the names are copied out before this and
        // neither handle is freed here.
        KeepPrinterHandles(request.hDevMode, request.hDevNames);
        return info->printer_dc != nullptr;
    }

private:
    // The dialog's page fields are 16 bits wide: 70000 becomes 65535 and -1 becomes 0.
    static WORD Word(int page) { return (WORD)(page < 0 ? 0 : page > 0xFFFF ? 0xFFFF : page); }

    static HGLOBAL CopyHandle(HGLOBAL source)
    {
        SIZE_T size = GlobalSize(source);
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
        void* from = GlobalLock(source);
        void* to = copy ? GlobalLock(copy) : nullptr;
        if (from && to) memcpy(to, from, size);
        if (to) GlobalUnlock(copy);
        if (from) GlobalUnlock(source);
        return copy;
    }
};

SystemPrintDevice g_system_device;
PrintDevice* g_device = &g_system_device;

std::string WindowText(HWND window)
{
    if (!window) return std::string();
    char text[512] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The drawing rectangle of a page: the whole printable area in logical units.
RECT PageRect(HDC dc)
{
    RECT page = {0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    // Converts the two corners as points. PrepareDC has set MM_TEXT, where one unit is one pixel,
    // so an area of 4800 by 6400 pixels normally keeps those numbers.
    DPtoLP(dc, reinterpret_cast<POINT*>(&page), 2);
    return page;
}

}  // namespace

void SetPrintDevice(PrintDevice* device) { g_device = device ? device : &g_system_device; }
PrintDevice& CurrentPrintDevice() { return *g_device; }

HGLOBAL AppPrinterDevMode() { return CurrentPrintDevice().DefaultDevMode(); }

bool DefaultPrinterName(std::string* name)
{
    if (CPlayerApp::Instance()) return GetDefaultPrinterName(*name);
    HGLOBAL mode = AppPrinterDevMode();
    auto* locked = mode ? static_cast<const DEVMODEA*>(GlobalLock(mode)) : nullptr;
    if (!locked) return false;
    const char* device = reinterpret_cast<const char*>(locked->dmDeviceName);
    // The name field has a fixed size and may be filled to its end without a terminator, so the
    // length is bounded.
    name->assign(device, strnlen(device, sizeof locked->dmDeviceName));
    GlobalUnlock(mode);
    return true;
}

bool SelectAppPrinter(const CPrinterList& printers, int index)
{
    // printerIndex reads as -1 when nothing matches; cast to unsigned, such a value would become a
    // huge index.
    if (index < 0) return false;
    HGLOBAL mode = nullptr, names = nullptr;
    if (!SelectPrinter(printers, &mode, &names, (uint32_t)index)) return false;
    KeepPrinterHandles(mode, names);
    return true;
}

CScriptPrinter& CScriptPrinter::Instance()
{
    static CScriptPrinter printer;
    return printer;
}

void CScriptPrinter::Attach(ScriptVM* new_vm)
{
    vm = new_vm;
    handlers.Reset(new_vm);
}

// Only the attached interpreter may detach, so the end of another one leaves the current handlers
// alone.
void CScriptPrinter::Detach(ScriptVM* ending)
{
    if (vm != ending) return;
    vm = nullptr;
    handlers.Release(ending);
}

const CPrinterList& CScriptPrinter::Printers()
{
    // The list is read once and then kept, so the indexes scripts hold stay valid, and printers
    // installed later do not appear in it.
    if (!printers_) printers_ = std::make_unique<CPrinterList>(EnumerateInstalledPrinters());
    return *printers_;
}

bool CScriptPrinter::PreparePrinting(PrintInfo* info)
{
    // Fired before any device context exists, so that the handler can still choose the printer,
    // the page count and silent printing.
    FirePrintEvent(kOnPreparePrinting, 0, nullptr, info, nullptr);
    FixPrintPageLimits(&info->pages);
    PrintDevice& device = CurrentPrintDevice();
    if (info->preview || info->direct) {
        if (!info->printer_dc) info->printer_dc = device.DefaultPrinterDC(info);
        if (!info->printer_dc && !device.ShowPrintDialog(GetMainHwnd(), info)) return false;
        info->pages.from_page = info->pages.min_page;
        info->pages.to_page = info->pages.max_page;
    } else {
        // Set before the dialog, which shows them as its initial range and may narrow them.
        info->pages.from_page = info->pages.min_page;
        info->pages.to_page = info->pages.max_page;
        if (!device.ShowPrintDialog(GetMainHwnd(), info)) return false;
    }
    return info->printer_dc != nullptr;
}

void CScriptPrinter::BeginPrinting(HDC dc, PrintInfo* info) { FirePrintEvent(kOnBeginPrinting, 0, dc, info, nullptr); }

void CScriptPrinter::PrepareDC(HDC dc, PrintInfo* info)
{
    SetMapMode(dc, MM_TEXT);
    FirePrintEvent(kOnNewPage, info->current_page, dc, info, nullptr);
}

void CScriptPrinter::PrintPage(HDC dc, PrintInfo* info)
{
    PrintDrawState state(dc, info->draw_rect);
    FirePrintEvent(kOnPrint, info->current_page, dc, info, &state);
}

void CScriptPrinter::EndPrinting(HDC dc, PrintInfo* info) { FirePrintEvent(kOnEndPrinting, 0, dc, info, nullptr); }

void CScriptPrinter::Print()
{
    if (busy_) return;
    busy_ = true;
    PrintInfo info;
    if (PreparePrinting(&info)) RunJob(&info);
    // Also reached when preparing failed, since a device context may have been created by then.
    if (info.printer_dc) CurrentPrintDevice().ReleaseDC(info.printer_dc);
    busy_ = false;
}

void CScriptPrinter::RunJob(PrintInfo* info)
{
    PrintDevice& device = CurrentPrintDevice();
    HWND main = GetMainHwnd();
    std::string name = PrintDocumentName(title, WindowText(main));
    DOCINFOA doc = {};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = name.c_str();

    HDC dc = info->printer_dc;
    BeginPrinting(dc, info);
    SetAbortProc(dc, PrintingStatus::AbortProc);
    // AbortProc dispatches messages during the job, so an enabled main window could take input in
    // the middle of printing.
    if (main) EnableWindow(main, FALSE);
    // Created for a silent job too, though not shown, because its constructor clears the abort
    // flag that AbortProc reads.
    auto status = std::make_unique<PrintingStatus>(main, name, *info);
    if (!info->direct) status->Show();

    // The main window is enabled before the status window it owns is destroyed; with a disabled
    // owner, Windows would activate some other window instead.
    auto finish = [&] {
        if (main) EnableWindow(main, TRUE);
        EndPrinting(dc, info);
        status.reset();
    };
    if (device.StartDoc(dc, &doc) <= 0) {
        finish();
        MessageBoxA(main, "The document could not be started on the printer.", "Print", MB_OK | MB_ICONEXCLAMATION);
        return;
    }

    PrintPageRun run = PrintPagesOf(info->pages);
    bool aborted = false;
    // Comparing with != serves both directions: pages 1 to 3 run from 1 to a stop of 4, and 3 down
    // to 1 run to a stop of 0.
    for (int page = run.first; page != run.stop; page += run.step) {
        info->current_page = page;
        // Comes before StartPage so that onNewPage can end the job without a blank page. With the
        // second call below, the handler runs twice for each page printed.
        PrepareDC(dc, info);
        if (!info->continue_printing) break;
        status->SetPage(page);
        info->draw_rect = PageRect(dc);
        if (device.StartPage(dc) <= 0) {
            aborted = true;
            break;
        }
        PrepareDC(dc, info);  // the page start reset the device context
        PrintPage(dc, info);
        // AbortProc is also called directly, so a cancel is noticed after each page even if the
        // driver never calls it.
        if (device.EndPage(dc) <= 0 || !PrintingStatus::AbortProc(dc, 0)) {
            aborted = true;
            break;
        }
    }
    // A handler that clears continue_printing is not an abort: the pages finished so far are still
    // sent with EndDoc.
    if (aborted) device.AbortDoc(dc);
    else device.EndDoc(dc);
    finish();
}
