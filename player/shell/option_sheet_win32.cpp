/*
 * Runs the project options as a modal Win32 property sheet and moves values between the settings
 * and the page controls. ShowOptionsSheet passes each page object through the page's lParam,
 * PageDialogProc binds it to its window, and initialising then fills lists and ranges before the
 * stored values are shown. The rules for values and enabling live in the option_pages tables; the
 * pages read their controls into an OptionControls, or show one. PSN_APPLY writes a page's block
 * back into the shared settings object, and the sheet's result decides whether that object goes to
 * the profile.
 */
#include "option_sheet.h"

#include <commctrl.h>
#include <commdlg.h>
#include <prsht.h>

#include <memory>

#include "about_box.h"
#include "callback_guard.h"
#include "app_archive.h"
#include "byte_stream.h"
#include "dialog_helpers.h"
#include "main_frame.h"
#include "small_dialogs.h"
#include "win32_resources.h"

namespace {

constexpr UINT kHelpBrowseLabel = 193;   // "UNDEFINED"
constexpr UINT kPixelsText = 169, kPercentText = 180;
constexpr UINT kHoverBitmap = 155;
constexpr WORD kSheetIcon = 128;
constexpr size_t kPageTextLimit = 256;

// The reported length excludes the terminator, so the buffer has one character more: "abc" gives
// 3, a buffer of 4 and 3 characters copied. The final resize drops the terminator and any length
// the system overestimated.
std::string WindowTextA(HWND window)
{
    int length = GetWindowTextLengthA(window);
    std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
    int got = GetWindowTextA(window, &text[0], int(text.size()));
    text.resize(size_t(got > 0 ? got : 0));
    return text;
}

std::string ClassNameOf(HWND window)
{
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

bool SameClass(const std::string& name, const char* wanted) { return lstrcmpiA(name.c_str(), wanted) == 0; }

// A missing string has length 0 and gives the fallback; a long one is cut to 127 characters.
std::string ResourceText(UINT id, const char* fallback)
{
    char text[128];
    return LoadStringA(GetAppInstanceHandle(), id, text, sizeof text) > 0 ? text : fallback;
}

struct ControlReader {
    OptionControls* out;
};

// Files one child window's value under its control id, in the map that fits its window class.
// EnumChildWindows also descends into children of children, so the edit inside an editable combo
// box is visited too and lands under its own id.
BOOL CALLBACK ReadOneControl(HWND control, LPARAM context)
{
    return classlib::GuardCallback("ReadOneControl", FALSE, [&]() -> BOOL {
        OptionControls& out = *reinterpret_cast<ControlReader*>(context)->out;
        const int id = GetDlgCtrlID(control);
        const std::string kind = ClassNameOf(control);
        if (SameClass(kind, WC_BUTTONA)) {
            // Push buttons and group boxes share the Button class, so the type bits pick out the
            // buttons that hold a check.
            const LONG type = GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK;
            if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX || type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON)
                out.checked[id] = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
        } else if (SameClass(kind, WC_EDITA)) {
            out.text[id] = WindowTextA(control);
        } else if (SameClass(kind, WC_COMBOBOXA)) {
            // The two low style bits tell the combo box kinds apart. A pure drop-down list is
            // stored as its selected index, CB_ERR (-1) when nothing is selected; the editable
            // kinds are stored as text.
            if ((GetWindowLongA(control, GWL_STYLE) & 0x3) == CBS_DROPDOWNLIST)
                out.number[id] = int(SendMessageA(control, CB_GETCURSEL, 0, 0));
            else
                out.text[id] = WindowTextA(control);
        } else if (SameClass(kind, HOTKEY_CLASSA)) {
            // The low byte is the virtual key, the high byte the modifiers: Ctrl+A is 0x41 with
            // HOTKEYF_CONTROL (2) above it, so 0x0241.
            out.number[id] = int(SendMessageA(control, HKM_GETHOTKEY, 0, 0) & 0xFFFF);
        }
        // Also for classes not handled above: FALSE would end the enumeration and lose the
        // remaining controls.
        return TRUE;
    });
}

}  // namespace

// --- COptDialog -----------------------------------------------------------------

INT_PTR CALLBACK COptDialog::PageDialogProc(HWND page, UINT msg, WPARAM, LPARAM lparam)
{
    if (msg == WM_INITDIALOG) {
        // For a property page, WM_INITDIALOG brings the PROPSHEETPAGE, whose lParam field holds
        // the object set by ShowOptionsSheet. It is stored from a COptionPage pointer and read as
        // a COptDialog, which relies on the base lying at the start of the object.
        const PROPSHEETPAGEW* sheet_page = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
        if (auto* self = reinterpret_cast<COptDialog*>(sheet_page->lParam)) self->AttachDialog(page);
    }
    return 0;
}

// The options pointer must be set by now, as ShowOptionsSheet does before the sheet runs. The
// rectangle is kept in screen coordinates.
BOOL COptDialog::OnInitDialog()
{
    LoadOptions(options, mode);
    GetWindowRect(hwnd(), &initialRect);
    return TRUE;
}

LRESULT COptDialog::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_NOTIFY) {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header->code == UINT(PSN_APPLY)) {
            // Sent on OK. The system creates a page's window when its tab is first shown, so a
            // page that was not opened gets no notification and its block keeps its values.
            SaveOptions(options, mode);
            return PSNRET_NOERROR;
        }
        if (header->code == UINT(PSN_HELP)) {
            OpenHelpFile();
            return 0;
        }
    }
    return Dialog::OnMessage(msg, wparam, lparam);
}

void COptDialog::OpenHelpFile()
{
    // The same bit gives the sheet its Help button. Flag and path come from the settings object,
    // so edits on an open page do not count until they are applied.
    if (!options || !options->settings || !(options->settings->soundHelpFlags & 0x1000)) return;
    const std::string& stored = options->settings->helpFile;
    const HelpFileKind kind = HelpFileKindOf(stored);
    if (kind == HelpFileKind::None) return;
    // The stored path names a file of the archive: open its local copy.
    const std::string path = ExtractFromArchive(std::string(), stored);
    if (path.empty()) return;
    if (kind == HelpFileKind::HtmlHelp) OpenHtmlHelp(GetMainHwnd(), path);
    else WinHelpA(GetMainHwnd(), path.c_str(), HELP_CONTENTS, 0);
}

// --- COptionPage ----------------------------------------------------------------

int COptionPage::DialogId(OptionPage kind)
{
    switch (kind) {
    case OptionPage::Appearance: return 145;
    case OptionPage::SizeAndPosition: return 144;
    case OptionPage::Interaction: return 146;
    case OptionPage::Behaviour: return 143;
    case OptionPage::Miscellaneous: return 142;
    }
    return 0;
}

// The icons follow the enum order, from 157 for Appearance to 161 for Miscellaneous; reordering
// OptionPage would mix them up.
int COptionPage::TabIconId(OptionPage kind) { return 157 + int(kind); }

BOOL COptionPage::OnInitDialog()
{
    // Must come before loading: a list index can be selected only once the list is filled, and the
    // defaults set here would otherwise overwrite the stored values.
    SetUpControls();
    return COptDialog::OnInitDialog();
}

void COptionPage::LoadOptions(OptionsContext* context, int)
{
    if (!context || !context->settings || !hwnd()) return;
    OptionControls controls;
    LoadOptionPage(kind_, *context->settings, controls);
    ShowControls(controls);
    // Enabling is worked out from what the controls show, so it follows ShowControls.
    UpdateEnabling();
}

void COptionPage::SaveOptions(OptionsContext* context, int)
{
    if (!context || !context->settings || !hwnd()) return;
    // The block is cleared before it is filled, so ReadControls has to deliver all of the page's
    // values, including those that no control holds.
    SaveOptionPage(kind_, ReadControls(), *context->settings);
}

OptionControls COptionPage::ReadControls() const
{
    OptionControls controls;
    ControlReader reader{&controls};
    EnumChildWindows(hwnd(), ReadOneControl, reinterpret_cast<LPARAM>(&reader));
    return controls;
}

void COptionPage::ShowControls(const OptionControls& controls)
{
    for (const auto& entry : controls.checked)
        CheckDlgButton(hwnd(), entry.first, entry.second ? BST_CHECKED : BST_UNCHECKED);
    for (const auto& entry : controls.text) {
        HWND control = GetDlgItem(hwnd(), entry.first);
        // An empty name keeps the mask list's first entry selected.
        if (!control || (entry.second.empty() && SameClass(ClassNameOf(control), WC_COMBOBOXA))) continue;
        SetWindowTextA(control, entry.second.c_str());
    }
    for (const auto& entry : controls.number) {
        HWND control = GetDlgItem(hwnd(), entry.first);
        // A missing control gives an empty class name, which matches neither class and is passed
        // over.
        const std::string kind = control ? ClassNameOf(control) : std::string();
        if (SameClass(kind, WC_COMBOBOXA)) SendMessageA(control, CB_SETCURSEL, WPARAM(entry.second), 0);
        else if (SameClass(kind, HOTKEY_CLASSA)) SendMessageA(control, HKM_SETHOTKEY, WPARAM(entry.second), 0);
    }
}

void COptionPage::UpdateEnabling()
{
    for (const auto& entry : OptionPageEnabling(kind_, ReadControls()))
        if (HWND control = GetDlgItem(hwnd(), entry.first)) EnableWindow(control, entry.second);
}

void COptionPage::OnCommand(int, int code)
{
    // Automatic check boxes and radio buttons have already changed state when BN_CLICKED arrives,
    // so they can be read at once.
    if (code == BN_CLICKED) UpdateEnabling();
}

LRESULT COptionPage::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    if (msg == WM_COMMAND) {
        LRESULT result = COptDialog::OnMessage(msg, wparam, lparam);
        OnCommand(LOWORD(wparam), HIWORD(wparam));
        return result;
    }
    return COptDialog::OnMessage(msg, wparam, lparam);
}

// --- Appearance -------------------------------------------------------------------

void CPrjAppearanceDlg::SetUpControls()
{
    using namespace option_ids;
    HWND masks = GetDlgItem(hwnd(), kMaskCombo);
    SendMessageA(masks, CB_LIMITTEXT, kPageTextLimit, 0);
    if (options)
        for (const std::string& name : options->maskNames) SendMessageA(masks, CB_ADDSTRING, 0, LPARAM(name.c_str()));
    // Selecting in an empty list fails, so this follows the adding of the names.
    SendMessageA(masks, CB_SETCURSEL, 0, 0);
    SendDlgItemMessageA(hwnd(), kCaptionEdit, EM_LIMITTEXT, kPageTextLimit, 0);
}

// --- Size and position ------------------------------------------------------------

void CPrjSize_PosDlg::SetUpControls()
{
    using namespace option_ids;
    HWND slider = GetDlgItem(hwnd(), kPreviewSlider);
    SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, kPreviewPositions - 1));
    // Setting the position from code sends no WM_HSCROLL, so the label is set by hand to match.
    SendMessageA(slider, TBM_SETPOS, TRUE, kPreviewStart);
    SetDlgItemTextA(hwnd(), kPreviewLabel, PreviewResolutionName(kPreviewStart));
    // The plain UDM_SETRANGE stops at 32767; the 32-bit message is needed to reach 65535.
    for (int spin : {kWidthSpin, kHeightSpin, kXSpin, kYSpin}) SendDlgItemMessageA(hwnd(), spin, UDM_SETRANGE32, 0, 65535);
    SendDlgItemMessageA(hwnd(), kPercentSpin, UDM_SETRANGE32, 0, 100);
    for (int edit : {kXEdit, kYEdit, kWidthEdit, kHeightEdit}) SetDlgItemTextA(hwnd(), edit, "1");
    HWND anchors = GetDlgItem(hwnd(), kAnchorList);
    // An entry's index is the anchor value itself, so a list that is too short is rebuilt from 0
    // rather than topped up.
    if (SendMessageA(anchors, CB_GETCOUNT, 0, 0) < kAnchorCount) {
        SendMessageA(anchors, CB_RESETCONTENT, 0, 0);
        for (int anchor = 0; anchor < kAnchorCount; ++anchor)
            SendMessageA(anchors, CB_ADDSTRING, 0, LPARAM(AnchorName(anchor)));
    }
}

// Runs when the user picks another anchor, and sets enabling, units and spin ranges together so
// that they agree.
void CPrjSize_PosDlg::OnAnchorChanged()
{
    using namespace option_ids;
    const int anchor = int(SendDlgItemMessageA(hwnd(), kAnchorList, CB_GETCURSEL, 0, 0));
    const AnchorView view = AnchorViewFor(anchor);
    for (int id : {kXEdit, kXSpin, kYEdit, kYSpin}) EnableWindow(GetDlgItem(hwnd(), id), view.positionEnabled);
    const std::string unit = view.percent ? ResourceText(kPercentText, "%") : ResourceText(kPixelsText, "Pixels");
    SetDlgItemTextA(hwnd(), kXUnit, unit.c_str());
    SetDlgItemTextA(hwnd(), kYUnit, unit.c_str());
    for (int spin : {kXSpin, kYSpin}) SendDlgItemMessageA(hwnd(), spin, UDM_SETRANGE32, 0, view.rangeMax);
    if (!view.percent) return;
    // Pixel values may exceed the new range: with X at 300 and Y at 80, X is rewritten as 50 and Y
    // is left alone. Text that is not a number reads as 0 and also stays.
    for (int edit : {kXEdit, kYEdit}) {
        const int value = int(GetDlgItemInt(hwnd(), edit, nullptr, FALSE));
        if (PercentPosition(value) != value) SetDlgItemInt(hwnd(), edit, UINT(PercentPosition(value)), FALSE);
    }
}

void CPrjSize_PosDlg::OnCommand(int id, int code)
{
    if (id == option_ids::kAnchorList && code == CBN_SELCHANGE) OnAnchorChanged();
    COptionPage::OnCommand(id, code);
}

LRESULT CPrjSize_PosDlg::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    // Other controls can send WM_HSCROLL too, hence the check of the sender. The position is asked
    // from the slider because wparam carries it for only some scroll codes.
    if (msg == WM_HSCROLL && HWND(lparam) == GetDlgItem(hwnd(), option_ids::kPreviewSlider)) {
        const int position = int(SendMessageA(HWND(lparam), TBM_GETPOS, 0, 0));
        SetDlgItemTextA(hwnd(), option_ids::kPreviewLabel, PreviewResolutionName(position));
        return 0;
    }
    return COptionPage::OnMessage(msg, wparam, lparam);
}

// --- Miscellaneous ----------------------------------------------------------------

CPrjMiscellaneousDlg::CPrjMiscellaneousDlg() : COptionPage(OptionPage::Miscellaneous), browse_(new CHoverButton) {}

// The header only declares CHoverButton, so the deletion belongs here, where the type is complete
// and its destructor is known.
CPrjMiscellaneousDlg::~CPrjMiscellaneousDlg() { delete browse_; }

void CPrjMiscellaneousDlg::SetUpControls()
{
    // Limits typing only; text set by code, such as a loaded path, is not cut.
    SendDlgItemMessageA(hwnd(), option_ids::kHelpEdit, EM_LIMITTEXT, kPageTextLimit, 0);
    browse_->Attach(GetDlgItem(hwnd(), option_ids::kHelpButton));
    browse_->LoadBitmaps(kHoverBitmap);
}

OptionControls CPrjMiscellaneousDlg::ReadControls() const
{
    OptionControls controls = COptionPage::ReadControls();
    // The colour lives in color_ and not in a control, so it is added here; otherwise a save would
    // have no colour to write.
    controls.number[option_ids::kSwatch] = int(color_);
    return controls;
}

void CPrjMiscellaneousDlg::ShowControls(const OptionControls& controls)
{
    COptionPage::ShowControls(controls);
    // Without a colour entry the current one stays.
    color_ = COLORREF(controls.Number(option_ids::kSwatch, int(color_)));
    RECT swatch = SwatchRect();
    InvalidateRect(hwnd(), &swatch, TRUE);
}

// The swatch control's place in client coordinates of the page, or an empty rectangle when the
// control is missing. The two mapped points are the rectangle's corners.
RECT CPrjMiscellaneousDlg::SwatchRect() const
{
    RECT rect = {0, 0, 0, 0};
    if (HWND swatch = GetDlgItem(hwnd(), option_ids::kSwatch)) {
        GetWindowRect(swatch, &rect);
        MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&rect), 2);
    }
    return rect;
}

void CPrjMiscellaneousDlg::PaintSwatch(HDC dc)
{
    RECT rect = SwatchRect();
    if (IsRectEmpty(&rect)) return;
    HBRUSH fill = CreateSolidBrush(color_);
    FillRect(dc, &rect, fill);
    DeleteObject(fill);
    HGDIOBJ old_font = SelectObject(dc, HFONT(SendMessageA(hwnd(), WM_GETFONT, 0, 0)));
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    // The initial colour 0x00FF00 has channels 0, 255 and 0, so its text is drawn in 0xFF00FF.
    const COLORREF old_color = SetTextColor(dc, SwatchTextColor(color_));
    std::string text = SwatchText(color_);
    DrawTextA(dc, text.c_str(), int(text.size()), &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SetTextColor(dc, old_color);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
    // Last, so that the sunken edge lies over the fill and the text.
    DrawEdge(dc, &rect, EDGE_SUNKEN, BF_RECT);
}

void CPrjMiscellaneousDlg::ChooseSwatchColor(POINT at)
{
    RECT rect = SwatchRect();
    // A click counts only inside the swatch and while the background box is checked.
    if (!PtInRect(&rect, at) || !IsDlgButtonChecked(hwnd(), option_ids::kBackgroundCheck)) return;
    // Static, so that the custom colours the user mixes last from one opening to the next while
    // the program runs.
    static COLORREF custom_colors[16];
    CHOOSECOLORA request = {};
    request.lStructSize = sizeof request;
    request.hwndOwner = hwnd();
    request.rgbResult = color_;
    request.lpCustColors = custom_colors;
    request.Flags = CC_RGBINIT | CC_ANYCOLOR;
    if (!ChooseColorA(&request)) return;
    // Held in the page until PSN_APPLY; cancelling the sheet drops it.
    color_ = request.rgbResult;
    InvalidateRect(hwnd(), &rect, TRUE);
}

void CPrjMiscellaneousDlg::BrowseHelpFile()
{
    const wchar_t* const extensions[] = {L".chm", L".hlp", nullptr};
    CBrowseFileDlg browse(kHelpBrowseLabel, extensions, hwnd());
    // The browser may come back without a choice: the path shown stays then.
    if (browse.DoModal() != IDOK || browse.chosenPath.empty()) return;
    SetDlgItemTextW(hwnd(), option_ids::kHelpEdit, browse.chosenPath.c_str());
}

void CPrjMiscellaneousDlg::OnCommand(int id, int code)
{
    if (id == option_ids::kHelpButton && code == BN_CLICKED) BrowseHelpFile();
    COptionPage::OnCommand(id, code);
}

LRESULT CPrjMiscellaneousDlg::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd(), &paint);
        PaintSwatch(dc);
        EndPaint(hwnd(), &paint);
        return 0;
    }
    // The casts to short keep the sign: 0xFFFF is -1, not 65535.
    case WM_LBUTTONDOWN: ChooseSwatchColor(POINT{short(LOWORD(lparam)), short(HIWORD(lparam))}); return 0;
    case WM_DRAWITEM:
        if (wparam == WPARAM(option_ids::kHelpButton)) {
            browse_->DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
            return TRUE;
        }
        break;
    default: break;
    }
    return COptionPage::OnMessage(msg, wparam, lparam);
}

// --- The sheet --------------------------------------------------------------------

INT_PTR ShowOptionsSheet(HWND parent, OptionsContext& context, const wchar_t* caption)
{
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_WIN95_CLASSES};
    // The page templates use trackbar, spin and hot key controls; a dialog cannot be created while
    // one of its window classes is unregistered.
    InitCommonControlsEx(&classes);

    // The array owns the pages and must outlive PropertySheetW, since the system holds bare
    // pointers to them. Its order is the order of the tabs.
    std::unique_ptr<COptionPage> pages[] = {
        std::make_unique<CPrjAppearanceDlg>(), std::make_unique<CPrjSize_PosDlg>(),
        std::make_unique<CPrjInteractionDlg>(), std::make_unique<CPrjBehaviourDlg>(),
        std::make_unique<CPrjMiscellaneousDlg>()};
    constexpr int kPageCount = sizeof pages / sizeof pages[0];
    const bool help = context.settings && (context.settings->soundHelpFlags & 0x1000);
    HINSTANCE instance = GetAppInstanceHandle();

    PROPSHEETPAGEW sheet_pages[kPageCount] = {};
    for (int i = 0; i < kPageCount; ++i) {
        pages[i]->mode = 0;
        // Set directly and not through AttachOptions, as there is no window to load into yet.
        pages[i]->options = &context;
        PROPSHEETPAGEW& page = sheet_pages[i];
        page.dwSize = sizeof page;
        page.dwFlags = PSP_USEICONID | (help ? PSP_HASHELP : 0);
        page.hInstance = instance;
        page.pszTemplate = MAKEINTRESOURCEW(COptionPage::DialogId(pages[i]->kind()));
        page.pszIcon = MAKEINTRESOURCEW(COptionPage::TabIconId(pages[i]->kind()));
        page.pfnDlgProc = COptDialog::PageDialogProc;
        page.lParam = reinterpret_cast<LPARAM>(pages[i].get());
    }

    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_USEICONID | PSH_NOAPPLYNOW | (help ? PSH_HASHELP : 0);
    header.hwndParent = parent;
    header.hInstance = instance;
    header.pszIcon = MAKEINTRESOURCEW(kSheetIcon);
    header.pszCaption = caption;
    header.nPages = kPageCount;
    header.nStartPage = 0;
    header.ppsp = sheet_pages;

    const INT_PTR result = PropertySheetW(&header);
    // Cancelling gives 0 and an error -1; neither touches the profile. On 1 the whole settings
    // object is written, not just the pages that were opened.
    if (result == 1 && context.settings) {
        ByteWriter stream;
        WriteProjectSettings(*context.settings, stream);
        // Without a profile the changed settings still hold in memory but are not stored.
        if (RegistryProfile* profile = ApplicationProfile()) profile->WriteBinary("Settings", "Options", stream.Bytes());
    }
    return result;
}
