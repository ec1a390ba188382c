/*
 * Runs two modal dialogs from templates built in memory and wraps the Windows calls for printers,
 * system version and window motion. A dialog's DoModal lays out its controls, hands the template
 * to the system with the object's address as parameter, and returns what its DialogProc passes to
 * EndDialog. The printer part turns the spooler's answer into a CPrinterList, from which
 * SelectPrinter later builds a matching pair of global handles. The version code and the slide
 * path are computed by the system-free helpers; the functions here supply their input or act on
 * their result.
 */
#include "small_dialogs.h"

#include <commctrl.h>
#include <commdlg.h>
#include <winspool.h>

#include <cstring>

#include "callback_guard.h"

namespace {

// ---- in-memory dialog templates ------------------------------------------------------------------

// Builds a DLGTEMPLATE with its items (dialog units, "MS Shell Dlg" 8).
class DialogTemplate {
public:
    // Writes the fixed header and then the variable part in the order the system reads it: menu,
    // class, title, font size, font face. The last two are expected only because DS_SETFONT is in
    // the style; dropping the flag means dropping both. For the title "Browse for file" this makes
    // 18 + 4 + 32 + 2 + 26 = 82 bytes, which the next Align pads to 84.
    DialogTemplate(const wchar_t* title, short width, short height)
    {
        Align(4);
        DLGTEMPLATE head = {};
        head.style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        head.cx = width;
        head.cy = height;
        Append(&head, sizeof head);
        Word(0);  // no menu
        Word(0);  // the standard dialog class
        Text(title);
        Word(8);
        Text(L"MS Shell Dlg");
    }
    // Appends one control. Controls are created in the order they are added, which is also their
    // tab order. The header's count is raised through a freshly fetched data pointer, because the
    // appends before it may have moved the vector's storage.
    void Add(WORD id, const wchar_t* window_class, const wchar_t* text, DWORD style, short x, short y, short cx,
             short cy)
    {
        // Each item must start on a DWORD boundary; without the padding the system would read the
        // item's fields from the wrong offset.
        Align(4);
        DLGITEMTEMPLATE item = {};
        item.style = style | WS_CHILD | WS_VISIBLE;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        item.id = id;
        Append(&item, sizeof item);
        Text(window_class);
        Text(text);
        Word(0);  // no creation data
        ((DLGTEMPLATE*)bytes_.data())->cdit++;
    }
    // The pointer goes into the vector's own storage, so it holds only until the next Add or the
    // end of this object. Both DoModal methods keep the template in a local that outlives the
    // modal call.
    const DLGTEMPLATE* get()
    {
        Align(4);
        return (const DLGTEMPLATE*)bytes_.data();
    }

private:
    void Append(const void* data, size_t n)
    {
        const uint8_t* p = (const uint8_t*)data;
        bytes_.insert(bytes_.end(), p, p + n);
    }
    void Word(WORD w) { Append(&w, sizeof w); }
    // The length includes the terminating NUL, which is how the template reader finds the end of a
    // text.
    void Text(const wchar_t* text) { Append(text, (wcslen(text) + 1) * sizeof(wchar_t)); }
    void Align(size_t to)
    {
        while (bytes_.size() % to) bytes_.push_back(0);
    }
    std::vector<uint8_t> bytes_;  // DWORD-aligned: vector storage is suitably aligned
};

constexpr WORD kOpenLocationEdit = 1005;
constexpr WORD kOpenBrowseButton = 1008;
constexpr WORD kBrowseTree = 1114;
constexpr WORD kBrowseLabel = 1115;

// The buffer has one character more than the reported length for the NUL that GetWindowTextW
// writes. The reported length may be larger than the real one, so the text is cut to the count
// actually copied; a failed call gives an empty string.
std::wstring window_text(HWND window)
{
    int length = GetWindowTextLengthW(window);
    std::wstring text((size_t)(length > 0 ? length : 0) + 1, L'\0');
    int got = GetWindowTextW(window, &text[0], (int)text.size());
    text.resize((size_t)(got > 0 ? got : 0));
    return text;
}

// Null and -1 are ignored, so callers can pass a handle that was never allocated without testing
// it first.
void free_global_handle(HGLOBAL handle)
{
    if (!handle || handle == (HGLOBAL)(INT_PTR)-1) return;
    // Unlocked as often as it is locked, then freed.
    while (GlobalFlags(handle) & GMEM_LOCKCOUNT) GlobalUnlock(handle);
    GlobalFree(handle);
}

}  // namespace

// ---- COpenDlg ----------------------------------------------------------------------------------------

INT_PTR COpenDlg::DoModal()
{
    // The template is built anew for each call and lives until the modal loop has ended.
    DialogTemplate layout(L"Open", 280, 86);
    // The fixed texts share the id 0xFFFF, since nothing ever looks them up.
    layout.Add(0xFFFF, L"STATIC",
               L"Enter the World Wide Web location (URL) or specify the local file you would like to open.",
               SS_LEFT, 36, 8, 236, 20);
    layout.Add(0xFFFF, L"STATIC", L"Location:", SS_LEFT, 7, 36, 30, 8);
    layout.Add(kOpenLocationEdit, L"EDIT", L"", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 40, 34, 232, 13);
    layout.Add(IDOK, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 112, 62, 50, 14);
    layout.Add(IDCANCEL, L"BUTTON", L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 167, 62, 50, 14);
    layout.Add(kOpenBrowseButton, L"BUTTON", L"&Browse...", BS_PUSHBUTTON | WS_TABSTOP, 222, 62, 50, 14);
    // The object's address travels as the init parameter and reaches DialogProc with
    // WM_INITDIALOG. A dialog that cannot be created gives neither IDOK nor IDCANCEL, and location
    // then keeps its earlier value.
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.get(), parent_, DialogProc, (LPARAM)this);
}

INT_PTR CALLBACK COpenDlg::DialogProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam)
{
    return classlib::GuardCallback("COpenDlg::DialogProc", INT_PTR(FALSE), [&]() -> INT_PTR {
        if (msg == WM_INITDIALOG) {
            // Kept in the dialog itself, because later messages no longer carry the object's
            // address.
            SetWindowLongPtrW(dialog, DWLP_USER, lparam);
            // The edit starts with whatever location holds, so a caller can preset it or show the
            // last entry again.
            SetDlgItemTextW(dialog, kOpenLocationEdit, ((COpenDlg*)lparam)->location.c_str());
            return TRUE;
        }
        // Null for messages that arrive before WM_INITDIALOG, such as WM_SETFONT; these go to the
        // default handling.
        COpenDlg* self = (COpenDlg*)GetWindowLongPtrW(dialog, DWLP_USER);
        if (msg != WM_COMMAND || !self) return FALSE;
        switch (LOWORD(wparam)) {
        case IDOK:
            // The text is read before EndDialog and only for IDOK, so cancelling leaves location
            // as it was.
            self->location = window_text(GetDlgItem(dialog, kOpenLocationEdit));
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case kOpenBrowseButton: self->Browse(dialog); return TRUE;
        default: return FALSE;
        }
    });
}

// Puts the chosen path into the edit and not into location, so it counts only once the user
// confirms with OK. A cancelled or failed file dialog leaves the typed text alone.
void COpenDlg::Browse(HWND dialog)
{
    wchar_t path[MAX_PATH] = L"";
    OPENFILENAMEW request = {};
    request.lStructSize = sizeof request;
    request.hwndOwner = dialog;
    // Pairs of label and pattern, each ended by a NUL. The list ends with an empty string, which
    // the literal's own terminator supplies after the last written NUL.
    request.lpstrFilter = L"Flash (*.swf,*.spl)\0*.swf;*.spl\0All Files (*.*)\0*.*\0";
    request.lpstrFile = path;
    request.nMaxFile = MAX_PATH;
    request.lpstrDefExt = L"swf";
    request.Flags = OFN_EXPLORER | OFN_HIDEREADONLY;
    if (GetOpenFileNameW(&request)) SetDlgItemTextW(dialog, kOpenLocationEdit, path);
}

// ---- CBrowseFileDlg ------------------------------------------------------------------------------------

CBrowseFileDlg::CBrowseFileDlg(UINT label_string_id, const wchar_t* const* extensions, HWND parent)
    : parent_(parent)
{
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource text itself instead of
    // copying it. That text need not end with a NUL, so the returned length decides how much is
    // taken.
    int length = LoadStringW(GetModuleHandleW(nullptr), label_string_id, (LPWSTR)&text, 0);
    if (length > 0 && text) label_.assign(text, (size_t)length);
    // The array ends with a null entry; a null array counts as empty.
    for (; extensions && *extensions; ++extensions) extensions_.push_back(*extensions);
}

INT_PTR CBrowseFileDlg::DoModal()
{
    // The tree view class has to be registered before the dialog is created, because a control of
    // an unknown class makes the creation fail.
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    DialogTemplate layout(L"Browse for file", 200, 180);
    layout.Add(kBrowseLabel, L"STATIC", label_.c_str(), SS_LEFT, 7, 7, 186, 16);
    layout.Add(kBrowseTree, WC_TREEVIEWW, L"",
               WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 7, 26, 186, 126);
    layout.Add(IDOK, L"BUTTON", L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 143, 158, 50, 14);
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), layout.get(), parent_, DialogProc, (LPARAM)this);
}

INT_PTR CALLBACK CBrowseFileDlg::DialogProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM)
{
    if (msg == WM_INITDIALOG) return TRUE;
    // The template has only an OK button; IDCANCEL comes from the Escape key or the title bar's
    // close box.
    if (msg == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wparam));
        return TRUE;
    }
    return FALSE;
}

// ---- printers ----------------------------------------------------------------------------------------------

CPrinterList EnumerateInstalledPrinters()
{
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0, returned = 0;
    // The first call has no buffer and serves only to learn the size needed. It is expected to
    // fail when there are printers, so its result is not looked at; a size of 0 means there is
    // nothing to list.
    EnumPrintersA(flags, (LPSTR) "", 2, nullptr, 0, &needed, &returned);
    if (needed == 0) return CPrinterList();
    std::vector<BYTE> block(needed + 4, 0);
    // A failure here, for instance because the list has grown since the size was asked for, gives
    // an empty list instead of a partial one.
    if (!EnumPrintersA(flags, (LPSTR) "", 2, block.data(), needed, &needed, &returned)) return CPrinterList();
    // The texts lie in the same block as the records and vanish with it, so they are copied.
    // Fields a printer does not have, such as a share name, can be null and become empty strings.
    auto text = [](const char* value) { return std::string(value ? value : ""); };
    std::vector<CPrinterList::Printer> printers;
    const PRINTER_INFO_2A* info = (const PRINTER_INFO_2A*)block.data();
    for (DWORD i = 0; i < returned; ++i)
        printers.push_back({text(info[i].pPrinterName), text(info[i].pLocation), text(info[i].pShareName),
                            text(info[i].pPortName)});
    return CPrinterList(std::move(printers));
}

// Builds both new handles completely before it frees the old ones, which is what keeps the
// caller's pair intact on every failure. The old handles may be null, but mode and names
// themselves must point to variables.
bool SelectPrinter(const CPrinterList& printers, HGLOBAL* mode, HGLOBAL* names, uint32_t index)
{
    // An index without entry is not refused here: it yields the name "Error", which OpenPrinterA
    // is then asked to open.
    std::string name = printers.GetPrinterName(index);
    std::string port = printers.GetPortName(index);
    HANDLE printer = nullptr;
    if (!OpenPrinterA(&name[0], &printer, nullptr)) return false;
    // A mode of 0 asks for the size only. The driver may append private data of its own, so the
    // size has to come from it and not from sizeof(DEVMODEA).
    LONG size = DocumentPropertiesA(nullptr, printer, &name[0], nullptr, nullptr, 0);
    HGLOBAL new_mode = size > 0 ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)size) : nullptr;
    DEVMODEA* filled = new_mode ? (DEVMODEA*)GlobalLock(new_mode) : nullptr;
    // The value -1 stands for a failed size query, allocation or lock, so one test against IDOK
    // covers these cases as well as a driver's refusal.
    LONG answer = filled ? DocumentPropertiesA(nullptr, printer, &name[0], filled, nullptr, DM_OUT_BUFFER) : -1;
    if (filled) GlobalUnlock(new_mode);
    ClosePrinter(printer);
    if (answer != IDOK) {
        free_global_handle(new_mode);
        return false;
    }
    std::vector<uint8_t> devnames = BuildDevNames("winspool", name, port);
    HGLOBAL new_names = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, devnames.size());
    void* target = new_names ? GlobalLock(new_names) : nullptr;
    if (!target) {
        free_global_handle(new_names);
        free_global_handle(new_mode);
        return false;
    }
    std::memcpy(target, devnames.data(), devnames.size());
    GlobalUnlock(new_names);
    // Nothing can fail from here on, so the old pair can go.
    free_global_handle(*mode);
    free_global_handle(*names);
    *mode = new_mode;
    *names = new_names;
    return true;
}

// ---- system version and window animation ---------------------------------------------------------------

int GetOsVersionCode()
{
    // OsVersionCode never returns 0, so 0 can mean "not computed yet". A failed query returns 0
    // without storing a code, and the next call asks again.
    static int code = 0;
    if (code) return code;
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) return 0;
    code = OsVersionCode((int)version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion);
    return code;
}

// The function is looked up at run time so that the program still loads where user32 lacks it. A
// result of 0 means either that it is absent or that the animation failed.
int AnimateWindowDynamic(HWND window, DWORD time, DWORD flags)
{
    HMODULE user32 = LoadLibraryA("user32.dll");
    if (!user32) return 0;
    using AnimateProc = BOOL(WINAPI*)(HWND, DWORD, DWORD);
    AnimateProc animate = (AnimateProc)(void*)GetProcAddress(user32, "AnimateWindow");
    int answer = animate ? animate(window, time, flags) : 0;
    // Balances LoadLibraryA, and has to come after the call through the pointer.
    FreeLibrary(user32);
    return answer;
}

// Blocks the calling thread for the whole slide: 100 steps of 5 ms take at least half a second.
// When start and end are the same the path is empty, so the window is neither moved nor shown.
void SlideWindow(HWND window, int x0, int y0, int x1, int y1, DWORD milliseconds_per_step)
{
    bool first = true;
    for (const SlidePoint& point : SlidePath(x0, y0, x1, y1)) {
        // A vertical move sleeps between steps; the other kind before each
        // step after the first placement.
        if (!first) Sleep(milliseconds_per_step);
        first = false;
        SetWindowPos(window, nullptr, point.x, point.y, 0, 0, SWP_SHOWWINDOW | SWP_NOZORDER | SWP_NOSIZE);
        // Paints what the move has uncovered at once, since no message loop runs between the steps
        // to deliver the paint messages.
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}
