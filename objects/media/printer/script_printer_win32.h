// The process-wide printer state behind the Printer class and the print job
// it runs: the installed printers, the document title, the script's five
// handlers and the printing protocol (prepare, begin, per page prepare the
// device context and print, end) that both the job and the preview drive.
// Windows only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "engine/vm/value.h"
#include "objects/desktop/script_handler.h"
#include "objects/media/printer/print_rules.h"
#include "player/shell/small_helpers.h"

enum PrintEvent { kOnPreparePrinting, kOnBeginPrinting, kOnEndPrinting, kOnNewPage, kOnPrint, kPrintEventCount };

// One job's print information.
struct PrintInfo {
    PrintPageLimits pages;
    int current_page = 1;
    RECT draw_rect = {};
    bool continue_printing = true;
    bool direct = false;   // no print dialog, status window hidden
    bool preview = false;
    HDC printer_dc = nullptr;  // owned by the job
    std::string device_name;
    std::string port_name;
};

// What a job asks of the printers; tests put in one of their own.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    // The printer device defaults: a new DC for the application's printer
    // (the system's default when none was chosen), or null.
    virtual HDC DefaultPrinterDC(PrintInfo* info) = 0;
    // The DEVMODE handle of those defaults (they keep it), or null.
    virtual HGLOBAL DefaultDevMode() = 0;
    // The print dialog over info's pages: fills the DC and the chosen range;
    // false when cancelled or when there is no printer to choose.
    virtual bool ShowPrintDialog(HWND owner, PrintInfo* info) = 0;
    virtual int StartDoc(HDC dc, const DOCINFOA* doc) { return ::StartDocA(dc, doc); }
    virtual int StartPage(HDC dc) { return ::StartPage(dc); }
    virtual int EndPage(HDC dc) { return ::EndPage(dc); }
    virtual int EndDoc(HDC dc) { return ::EndDoc(dc); }
    virtual int AbortDoc(HDC dc) { return ::AbortDoc(dc); }
    virtual void ReleaseDC(HDC dc) { ::DeleteDC(dc); }
};
// Null puts back the system's printers.
void SetPrintDevice(PrintDevice* device);
PrintDevice& CurrentPrintDevice();

struct PrintDrawState;

class CScriptPrinter {
public:
    static CScriptPrinter& Instance();

    // Registration in an interpreter: the handlers start empty and run there.
    void Attach(ScriptVM* vm);
    // The interpreter is ending: nothing may call into it any more.
    void Detach(ScriptVM* vm);

    const CPrinterList& Printers();

    // The protocol. PreparePrinting is false when the job must not run.
    bool PreparePrinting(PrintInfo* info);
    void BeginPrinting(HDC dc, PrintInfo* info);
    void PrepareDC(HDC dc, PrintInfo* info);
    void PrintPage(HDC dc, PrintInfo* info);
    void EndPrinting(HDC dc, PrintInfo* info);

    // A whole print job with its status window; returns when it ends.
    void Print();
    bool busy() const { return busy_; }

    ScriptVM* vm = nullptr;
    HandlerCells handlers{kPrintEventCount};
    std::string title;

private:
    void RunJob(PrintInfo* info);
    std::unique_ptr<CPrinterList> printers_;
    bool busy_ = false;
};

// Calls the handler of the event (when it is a function) with a new
// Printer object that carries dc, info and draw as `this`; the object is
// emptied when the handler returns. Defined with the class.
void FirePrintEvent(int event, int argument, HDC dc, PrintInfo* info, PrintDrawState* draw);

// The application's printer device defaults (chosen printer, else the
// system's default): the DEVMODE handle, or null without a printer. The
// handles stay the application's.
HGLOBAL AppPrinterDevMode();
// The device name of the application's printer; false without one.
bool DefaultPrinterName(std::string* name);
// Makes the printer at index the application's printer; false when it
// cannot be opened.
bool SelectAppPrinter(const CPrinterList& printers, int index);
