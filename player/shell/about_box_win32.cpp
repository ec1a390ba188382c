/*
 * Runs the About dialog and the two small controls declared with it. A hyperlink label keeps its
 * data in a heap record hung on its window's user data: SetHyperlink creates or refills it,
 * HyperlinkProc passes mouse events through the state rules and repaints, and WM_DESTROY frees it.
 * The dialog fills its labels, picks a bitmap or a movie and reads the memory figures in
 * OnInitDialog, then draws bitmap, texts and icons itself on WM_PAINT. RegisterHyperlinkClass has
 * to run before a dialog containing such labels is created.
 */
#include "about_box.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstring>

#include "about_rules.h"
#include "center_window.h"
#include "dialog_helpers.h"
#include "flash_control_interface.h"
#include "main_frame.h"
#include "movie_files.h"
#include "shell_services.h"
#include "splash_window.h"
#include "win32_resources.h"
#include "work_folder.h"

namespace {

constexpr char kHyperlinkClass[] = "KAVURL";
constexpr char kDefaultLinkAddress[] = "about:blank";  // a label nobody set up
constexpr UINT kHandCursor = 156;
constexpr UINT kNotInstalledText = 3001;
constexpr int kPictureArea = 6000, kComputerPlace = 6001, kInfoPlace = 6002;
constexpr int kProductText = 6003, kVersionText = 6004, kNoticeText = 6005;
constexpr int kWebsiteLink = 6010, kEmailLink = 6011, kMemoryLine1 = 6012, kMemoryLine2 = 6013;
constexpr UINT kComputerBitmap = 3002, kInfoBitmap = 3003;
constexpr UINT kMovieControlId = UINT(-1);
// DT_NOPREFIX keeps an ampersand in a text literal. SetHyperlink measures with the same flags
// PaintHyperlink draws with, so the measured width matches the painted one.
constexpr UINT kTextFormat = DT_NOPREFIX | DT_NOCLIP | DT_SINGLELINE | DT_VCENTER;

// One per hyperlink label, kept in its window's user data.
struct HyperlinkRecord {
    COLORREF color = 0;
    LOGFONTA font = {};
    // Owned by the record: allocated with new[] in SetHyperlink, freed there when replaced and in
    // WM_DESTROY at the end.
    char* address = nullptr;
    uint32_t state = 0;
};

// The static is built on first use and handed out by reference, so SetHyperlinkOpener can assign
// through it. An empty function selects ShellExecuteA.
std::function<void(const std::string&)>& HyperlinkOpener()
{
    static std::function<void(const std::string&)> opener;
    return opener;
}

void OpenAddress(const std::string& address)
{
    if (HyperlinkOpener()) HyperlinkOpener()(address);
    else ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOW);
}

LOGFONTA ToLogFont(const LogFontRecord& record)
{
    LOGFONTA font = {};
    font.lfHeight = record.height;
    font.lfWidth = record.width;
    font.lfEscapement = record.escapement;
    font.lfOrientation = record.orientation;
    font.lfWeight = record.weight;
    font.lfItalic = record.italic;
    font.lfUnderline = record.underline;
    font.lfStrikeOut = record.strikeOut;
    font.lfCharSet = record.charSet;
    font.lfOutPrecision = record.outPrecision;
    font.lfClipPrecision = record.clipPrecision;
    font.lfQuality = record.quality;
    font.lfPitchAndFamily = record.pitchAndFamily;
    // Cuts a longer face name to 31 characters plus the terminating NUL.
    lstrcpynA(font.lfFaceName, record.faceName.c_str(), LF_FACESIZE);
    return font;
}

// Null until SetHyperlink has run for this label, so callers must check it.
HyperlinkRecord* RecordOf(HWND window)
{
    return reinterpret_cast<HyperlinkRecord*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

// RDW_ERASENOW sends the erase message at once but leaves WM_PAINT to arrive in the normal way.
void Redraw(HWND window) { RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW); }

void PaintHyperlink(HWND window)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    char text[256] = "";
    GetWindowTextA(window, text, sizeof text);
    const HyperlinkRecord* record = RecordOf(window);
    HFONT font = nullptr;
    // COLORREF stores blue in the high byte, so a label without a record is drawn in plain blue.
    COLORREF color = 0xFF0000;
    if (record) {
        color = (record->state & kLinkPressed) ? GetSysColor(COLOR_HIGHLIGHT) : record->color;
        LOGFONTA shown = record->font;
        // Works on a copy of the font: the underline follows the hover bit alone, whatever the
        // settings ask for, and the record stays unchanged.
        shown.lfUnderline = (record->state & kLinkHover) ? TRUE : FALSE;
        font = CreateFontIndirectA(&shown);
    }
    RECT client;
    GetClientRect(window, &client);
    // The background has to be filled here because WM_ERASEBKGND does nothing for this class.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old_font = SelectObject(dc, font ? HGDIOBJ(font) : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &client, kTextFormat);
    // The created font must be out of the device context before it is deleted.
    SelectObject(dc, old_font);
    if (font) DeleteObject(font);
    EndPaint(window, &paint);
}

// Stores the state a link rule returned and repaints only when the rule says the look changed. The
// painter reads colour and underline back from this state.
void ApplyLinkChange(HWND window, HyperlinkRecord* record, LinkChange change)
{
    if (!record) return;
    record->state = change.state;
    if (change.redraw) Redraw(window);
}

LRESULT CALLBACK HyperlinkProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
{
    HyperlinkRecord* record = RecordOf(window);
    switch (msg) {
    case WM_PAINT: PaintHyperlink(window); return 0;
    case WM_ERASEBKGND: return 0;
    case WM_SETCURSOR: {
        // LoadCursorA returns a shared cursor, so loading it on every message leaves nothing to
        // destroy. Without the program's own hand the system's is used.
        HCURSOR hand = LoadCursorA(GetAppInstanceHandle(), MAKEINTRESOURCEA(kHandCursor));
        SetCursor(hand ? hand : LoadCursorW(nullptr, IDC_HAND));
        return 0;
    }
    case WM_MOUSEMOVE: {
        RECT client;
        GetClientRect(window, &client);
        // With the mouse captured, coordinates can be negative. The casts to short read 5 pixels
        // left of the label as -5, where LOWORD alone would give 65531.
        const POINT at = {short(LOWORD(lparam)), short(HIWORD(lparam))};
        if (PtInRect(&client, at)) {
            if (record) ApplyLinkChange(window, record, LinkMouseMove(record->state, true));
            // Capture keeps mouse moves coming after the pointer has left the label. Without it
            // the branch below would not see the first move outside, and the hover look would stay
            // on.
            SetCapture(window);
        } else {
            if (record) ApplyLinkChange(window, record, LinkMouseMove(record->state, false));
            if (GetCapture() == window) ReleaseCapture();
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
        if (record) ApplyLinkChange(window, record, LinkButtonDown(record->state));
        return 0;
    case WM_LBUTTONUP:
        // The address goes out before the state returns to normal, so the label keeps its pressed
        // state while the opener runs.
        OpenAddress(record && record->address ? record->address : kDefaultLinkAddress);
        if (record) ApplyLinkChange(window, record, LinkButtonUp(record->state));
        return 0;
    case WM_DESTROY:
        if (record) {
            // Cleared before the record is freed, so that messages still to come, such as
            // WM_NCDESTROY, find no record instead of a dangling pointer.
            SetWindowLongPtrA(window, GWLP_USERDATA, 0);
            delete[] record->address;
            delete record;
        }
        return 0;
    default: return DefWindowProcA(window, msg, wparam, lparam);
    }
}

HBITMAP LoadAppBitmap(UINT id) { return LoadBitmapA(GetAppInstanceHandle(), MAKEINTRESOURCEA(id)); }

// The bitmap centred in rect on the button face, its corner colour clear.
void DrawCentredBitmap(HDC dc, const RECT& place, UINT id)
{
    HBITMAP bitmap = LoadAppBitmap(id);
    if (!bitmap) return;
    BITMAP info = {};
    GetObjectA(bitmap, sizeof info, &info);
    // A place from 100 to 140 and a bitmap 32 pixels wide give left = (100 + 140 - 32) / 2 = 104,
    // four pixels in from either side.
    const int left = (place.left + place.right - info.bmWidth) / 2, top = (place.top + place.bottom - info.bmHeight) / 2;
    RECT rect = {left, top, left + info.bmWidth, top + info.bmHeight};
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    DrawBitmapTransparent(dc, rect, bitmap);
    DeleteObject(bitmap);
}

std::string TextOrEmpty(const OptionalText& text) { return text ? *text : std::string(); }

}  // namespace

// --- Hyperlink label ----------------------------------------------------------------

bool RegisterHyperlinkClass()
{
    // Cursor and background brush stay null because HyperlinkProc handles WM_SETCURSOR and paints
    // the background itself.
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HyperlinkProc;
    wc.hInstance = GetAppInstanceHandle();
    wc.lpszClassName = kHyperlinkClass;
    // A repeated registration counts as success.
    return RegisterClassExA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void SetHyperlinkOpener(std::function<void(const std::string&)> opener) { HyperlinkOpener() = std::move(opener); }

void SetHyperlink(HWND dialog, int control_id, const std::string& caption, const std::string& address,
                  COLORREF color, const LogFontRecord& font)
{
    HWND label = GetDlgItem(dialog, control_id);
    if (!label) return;
    SetWindowTextA(label, caption.c_str());
    HyperlinkRecord* record = RecordOf(label);
    // A second call for the same label reuses its record, so the window has at most one to free.
    if (!record) {
        record = new HyperlinkRecord;
        SetWindowLongPtrA(label, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record));
    }
    record->color = color;
    record->font = ToLogFont(font);
    // Null in a new record, where delete[] does nothing.
    delete[] record->address;
    record->address = new char[address.size() + 1];
    std::memcpy(record->address, address.c_str(), address.size() + 1);
    // Setting a label up again also drops any hover or pressed state.
    record->state = kLinkNormal;

    HDC dc = GetDC(label);
    HFONT measure_font = CreateFontIndirectA(&record->font);
    HGDIOBJ old_font = SelectObject(dc, measure_font);
    SetBkMode(dc, TRANSPARENT);
    RECT text = {0, 0, 0, 0};
    // DT_CALCRECT draws nothing; it only grows the empty rectangle to the size of the caption in
    // the label's own font.
    DrawTextA(dc, caption.c_str(), -1, &text, DT_CALCRECT | kTextFormat);
    SelectObject(dc, old_font);
    DeleteObject(measure_font);
    ReleaseDC(label, dc);
    RECT place;
    GetWindowRect(label, &place);
    // Only the width changes: a caption 94 pixels wide makes the label 100, and the height stays.
    // Redrawing is suppressed here because Redraw follows.
    SetWindowPos(label, nullptr, 0, 0, text.right - text.left + 6, place.bottom - place.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    Redraw(label);
}

// --- CHoverButton ---------------------------------------------------------------------

CHoverButton::~CHoverButton()
{
    if (strip) DeleteObject(strip);
}

int CHoverButton::LoadBitmaps(UINT bitmap_id)
{
    if (strip) DeleteObject(strip);
    // LR_LOADMAP3DCOLORS replaces certain greys in the bitmap with the system's current 3D
    // colours, so the strip matches the button face.
    strip = HBITMAP(LoadImageA(GetAppInstanceHandle(), MAKEINTRESOURCEA(bitmap_id), IMAGE_BITMAP, 0, 0,
                               LR_LOADMAP3DCOLORS));
    BITMAP info = {};
    // If loading failed, info stays zero and so do both frame sizes; DrawItem then leaves the
    // bitmap out. A 60 by 20 strip gives frames of 20 by 20.
    if (strip) GetObjectA(strip, sizeof info, &info);
    frameWidth = info.bmWidth / 3;
    frameHeight = info.bmHeight;
    return 1;
}

void CHoverButton::DrawItem(const DRAWITEMSTRUCT& item)
{
    RECT rect = item.rcItem;
    FillRect(item.hDC, &rect, GetSysColorBrush(COLOR_BTNFACE));
    // The pressed frame wins over the hover frame when both apply.
    const HoverFrame frame = HoverFrameFor((item.itemState & ODS_SELECTED) != 0, hover);
    if (strip) {
        HDC source = CreateCompatibleDC(item.hDC);
        HGDIOBJ old = SelectObject(source, strip);
        const int left = (rect.left + rect.right - frameWidth) / 2, top = (rect.top + rect.bottom - frameHeight) / 2;
        // The frame index picks the horizontal offset in the strip: with frames 20 pixels wide,
        // frame 2 starts at x = 40.
        BitBlt(item.hDC, left, top, frameWidth, frameHeight, source, frame.index * frameWidth, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    // Drawn last so that the edge lies over the bitmap.
    if (frame.edge < 0) DrawEdge(item.hDC, &rect, BDR_SUNKENOUTER, BF_RECT);
    else if (frame.edge > 0) DrawEdge(item.hDC, &rect, BDR_RAISEDINNER, BF_RECT);
}

// Creates the tooltip on the first message seen once the window exists, switched off at first, and
// relays messages to it. The answer is false so that the message is still dispatched as usual.
bool CHoverButton::PreTranslateMessage(MSG* msg)
{
    if (!toolTip && hwnd()) {
        toolTip = CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd(), nullptr,
                                  GetAppInstanceHandle(), nullptr);
        if (toolTip) SendMessageA(toolTip, TTM_ACTIVATE, FALSE, 0);
    }
    if (toolTip) SendMessageA(toolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    return false;
}

LRESULT CHoverButton::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_MOUSEMOVE:
        // One tracking request lasts until the pointer leaves. The flag keeps further moves from
        // asking again, and WM_MOUSELEAVE clears it for the next visit.
        if (!tracking) {
            using TrackProc = BOOL(WINAPI*)(TRACKMOUSEEVENT*);
            if (HMODULE comctl = LoadLibraryA("comctl32.dll")) {
                // Looked up at run time. If the library, the function or the request fails,
                // tracking stays false and the next mouse move tries again.
                auto track = reinterpret_cast<TrackProc>(reinterpret_cast<void*>(GetProcAddress(comctl, "_TrackMouseEvent")));
                // The final 1 is the hover time in milliseconds, so WM_MOUSEHOVER follows almost
                // as soon as the pointer rests.
                TRACKMOUSEEVENT request = {sizeof request, TME_HOVER | TME_LEAVE, hwnd(), 1};
                tracking = track && track(&request);
                FreeLibrary(comctl);
            }
        }
        break;
    case WM_MOUSEHOVER:
        hover = true;
        InvalidateRect(hwnd(), nullptr, TRUE);
        return 0;
    case WM_MOUSELEAVE:
        tracking = hover = false;
        InvalidateRect(hwnd(), nullptr, TRUE);
        return 0;
    case WM_DESTROY:
        if (toolTip) DestroyWindow(toolTip);
        toolTip = nullptr;
        break;
    default: break;
    }
    return DefaultHandling(msg, wparam, lparam);
}

// --- CAboutDlg --------------------------------------------------------------------------

CAboutDlg::CAboutDlg(std::string picture_path, std::string caption_text, const ProjectSettings& settings, HWND parent)
    : picturePath(std::move(picture_path)), captionText(std::move(caption_text)), settings_(settings), parent_(parent)
{
}

CAboutDlg::~CAboutDlg() { DeletePicture(); }

INT_PTR CAboutDlg::DoModal() { return Dialog::DoModal(GetAppInstanceHandle(), MAKEINTRESOURCEW(3000), parent_); }

// Called from WM_CLOSE, from ShowMovie and from the destructor; clearing the handle makes a
// repeated call harmless.
void CAboutDlg::DeletePicture()
{
    if (picture) DeleteObject(picture);
    picture = nullptr;
}

bool CAboutDlg::ItemRect(int id, RECT& rect) const
{
    HWND item = GetDlgItem(hwnd(), id);
    if (!item) return false;
    GetWindowRect(item, &rect);
    // A null source window means screen coordinates. The rectangle is mapped as two points: an
    // item at (210, 170) in a dialog whose client area starts at (200, 150) comes out at (10, 20).
    MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&rect), 2);
    return true;
}

BOOL CAboutDlg::OnInitDialog()
{
    const ProjectSettings& s = settings_;
    // The About texts come in pairs, caption then address: 0 and 1 for the website, 2 and 3 for
    // the e-mail link. An absent text becomes an empty string.
    SetHyperlink(hwnd(), kWebsiteLink, TextOrEmpty(s.aboutTexts[0]), TextOrEmpty(s.aboutTexts[1]), s.websiteColor,
                 s.websiteFont);
    SetHyperlink(hwnd(), kEmailLink, TextOrEmpty(s.aboutTexts[2]), MailtoAddress(TextOrEmpty(s.aboutTexts[3])),
                 s.emailColor, s.emailFont);
    SetDlgItemTextA(hwnd(), kProductText, TextOrEmpty(s.appTexts[0]).c_str());
    SetDlgItemTextA(hwnd(), kVersionText, VersionCaption(TextOrEmpty(s.appTexts[6])).c_str());
    SetDlgItemTextA(hwnd(), kNoticeText, TextOrEmpty(s.appTexts[3]).c_str());

    transparentPicture = (s.aboutFlags & 0x1000) != 0;
    // An empty path means the built-in picture. In the movie case picture stays null, so Paint
    // leaves that area alone.
    if (picturePath.empty()) {
        Win32ResourceProvider resources;
        picture = LoadAboutBitmap(resources, GetTempFolderPath());
    } else if (IsMovieFile(picturePath)) {
        ShowMovie();
    } else {
        picture = LoadBitmapResourceOrFile(picturePath.c_str());
    }

    MEMORYSTATUSEX memory = {};
    // GlobalMemoryStatusEx fails unless the structure's size is filled in first.
    memory.dwLength = sizeof memory;
    GlobalMemoryStatusEx(&memory);
    // Bytes become KB: 8589934592 bytes are shown as 8388608 KB.
    memoryLine1 = PhysicalMemoryLine(memory.ullTotalPhys / 1024);
    memoryLine2 = MemoryUsageLine(memory.dwMemoryLoad);
    SetDlgItemTextA(hwnd(), kMemoryLine1, memoryLine1.c_str());
    SetDlgItemTextA(hwnd(), kMemoryLine2, memoryLine2.c_str());

    // Centred before it is shown, so the dialog does not appear to jump.
    classlib::CenterWindow(hwnd());
    SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    UpdateWindow(hwnd());
    return TRUE;
}

void CAboutDlg::ShowMovie()
{
    DeletePicture();
    // Stays an empty rectangle if the dialog has no picture item.
    RECT area = {0, 0, 0, 0};
    ItemRect(kPictureArea, area);
    if (!movieHost.hwnd()) {
        // On failure the user gets a warning and the dialog carries on without a movie, which is
        // why the control is checked again below.
        if (!CreateProvisionedControl(movieHost, hwnd(), kMovieControlId, area)) {
            char text[256] = "";
            LoadStringA(GetAppInstanceHandle(), kNotInstalledText, text, sizeof text);
            MessageBoxA(hwnd(), text, captionText.c_str(), MB_ICONWARNING);
        }
    }
    if (movieHost.control()) FlashSetMovieA(movieHost.control(), picturePath.c_str());
}

void CAboutDlg::Paint(HDC dc)
{
    RECT rect;
    if (picture && ItemRect(kPictureArea, rect)) {
        if (transparentPicture) DrawBitmapTransparent(dc, rect, picture);
        else DrawBitmapStretched(dc, rect, picture);
    }
    HFONT gui = HFONT(GetStockObject(DEFAULT_GUI_FONT));
    LOGFONTA bold_face = {};
    // Copies the description of the stock font and changes only its weight. The copy has to be
    // deleted after use; the stock font need not be.
    GetObjectA(gui, sizeof bold_face, &bold_face);
    bold_face.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectA(&bold_face);
    HGDIOBJ old_font = SelectObject(dc, gui);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    for (int id : {kProductText, kVersionText, kNoticeText}) {
        if (!ItemRect(id, rect)) continue;
        char text[260] = "";
        // The texts are read back from their controls, so Paint shows whatever OnInitDialog put
        // there, drawn in the control's own rectangle.
        GetDlgItemTextA(hwnd(), id, text, sizeof text);
        SelectObject(dc, id == kProductText ? HGDIOBJ(bold) : HGDIOBJ(gui));
        DrawTextA(dc, text, -1, &rect, kTextFormat);
    }
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
    DeleteObject(bold);
    if (ItemRect(kInfoPlace, rect)) DrawCentredBitmap(dc, rect, kInfoBitmap);
    if (ItemRect(kComputerPlace, rect)) DrawCentredBitmap(dc, rect, kComputerBitmap);
}

LRESULT CAboutDlg::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd(), &paint);
        Paint(dc);
        EndPaint(hwnd(), &paint);
        return 0;
    }
    // Frees the bitmap early and still lets the base class handle the closing.
    case WM_CLOSE: DeletePicture(); break;
    default: break;
    }
    return COptDialog::OnMessage(msg, wparam, lparam);
}
