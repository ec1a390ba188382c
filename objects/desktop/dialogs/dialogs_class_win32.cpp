// The Dialogs class: each method runs one modal common dialog owned by the
// main window and answers the choice, or false when it was cancelled.
#include "objects/desktop/dialogs/dialogs_class.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "objects/desktop/dialogs/dialog_rules.h"
#include "objects/desktop/dialogs/font_object_class.h"
#include "objects/desktop/dialogs/new_file_dialog_win32.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/main_window_win32.h"
#include "player/win32_resources.h"

namespace {

// One profile value serves both the open and the save form of the extended dialog, so a folder
// chosen in either one can be the start of the other.
constexpr const char* kLastFolderSection = "Settings";
constexpr const char* kLastFolderValue = "FDN_LastDir";

// A cancelled or failed dialog leaves the system's text for its extended
// error in the message buffer.
void report_dialog_error(ScriptVM* vm) { host_put_system_error(vm, CommDlgExtendedError()); }

// ---- message box ------------------------------------------------------------

void msg_box(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    // Arguments are numbered from 1, so args[1] and args[2] are touched only when the count
    // reaches them. A missing text is empty and a missing caption has a fixed default.
    int64_t count = proc_arg_count(args);
    std::string text = count >= 1 ? host_text_to_ansi(vm, args[1]) : std::string();
    std::string caption = count >= 2 ? host_text_to_ansi(vm, args[2]) : std::string("Tarvek");
    ScriptValue type = proc_arg(args, 3);
    // Any type other than an integer gives style 0, a box with just an OK button.
    UINT style = type.tag == TagInteger ? (UINT)type.u.i : 0;
    *result = value_int(MessageBoxA(GetMainHwnd(), text.c_str(), caption.c_str(), style));
}

// ---- plain file dialogs -------------------------------------------------------

// The save dialog centres itself over the main window.
UINT_PTR CALLBACK centre_hook(HWND hook, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG) return 0;
    // For an explorer-style dialog the system hands the hook a child window. The dialog that has
    // to move is its parent.
    HWND dialog = GetParent(hook), main = GetMainHwnd();
    RECT target, frame, client;
    if (!main || !GetWindowRect(main, &target) || !GetWindowRect(dialog, &frame) || !GetClientRect(dialog, &client))
        return 0;
    // The client corner in screen coordinates, less the frame's corner, gives the width of the
    // left border and the height of the caption with the top border. CentredPosition needs both
    // offsets.
    POINT origin = {0, 0};
    ClientToScreen(dialog, &origin);
    int32_t x, y;
    CentredPosition(Rect{target.left, target.top, target.right, target.bottom}, origin.x - frame.left,
                    origin.y - frame.top, client.right, client.bottom, &x, &y);
    // The zero width and height are ignored because of SWP_NOSIZE; the other two flags keep the
    // stacking order and the active window as they are.
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

// Arguments are filter, default extension, suggested name and a fourth whose meaning depends on
// the direction: a boolean asks for multiple selection when opening, an integer adds flag bits
// when saving. A fourth argument of another type is ignored.
void plain_file_dialog(ScriptVM* vm, ScriptValue* args, ScriptValue* result, bool open)
{
    ScriptValue fourth = proc_arg(args, 4);
    bool multi = open && fourth.tag == TagBoolean && fourth.u.b;
    std::string filter, extension, name;
    bool has_filter = host_text_argument(vm, args, 1, &filter);
    bool has_extension = host_text_argument(vm, args, 2, &extension);
    host_text_argument(vm, args, 3, &name);
    if (has_filter) filter = FilterFromBars(filter);

    // The given name is cut to fit the buffer with its terminator.
    std::vector<char> buffer(multi ? kMultiFileBuffer : kPlainFileBuffer, '\0');
    // The name is taken up to its first NUL. At most size - 1 bytes are copied, so a 300-character
    // name keeps 260 in the plain buffer and the last byte stays NUL.
    memcpy(buffer.data(), name.c_str(), std::min(strlen(name.c_str()), buffer.size() - 1));

    OPENFILENAMEA ofn = {};
    // The shorter form of the structure, without the fields added in Windows 2000. The extended
    // dialog passes the full size instead.
    ofn.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    ofn.hwndOwner = GetMainHwnd();
    // The structure only points at these strings, so filter, extension and buffer must stay alive
    // and unchanged in size until the dialog returns.
    ofn.lpstrFilter = has_filter ? filter.c_str() : nullptr;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = (DWORD)buffer.size();
    ofn.lpstrDefExt = has_extension ? extension.c_str() : nullptr;
    BOOL chosen;
    if (open) {
        ofn.Flags = PlainOpenFlags(multi);
        chosen = GetOpenFileNameA(&ofn);
    } else {
        ofn.Flags = PlainSaveFlags(fourth.tag == TagInteger ? (uint32_t)fourth.u.i : 0);
        // The system calls the hook only because PlainSaveFlags sets kOfnEnableHook; the open
        // flags lack that bit, so no hook is given there.
        ofn.lpfnHook = centre_hook;
        chosen = GetSaveFileNameA(&ofn);
    }
    // Besides a cancel, this covers a selection too long for the buffer, which the system reports
    // as a failure.
    if (!chosen) {
        report_dialog_error(vm);
        *result = value_bool(false);
        return;
    }
    // Guarantees an end for the single-path case, which reads the buffer as a C string.
    buffer.back() = '\0';
    if (multi) {
        std::vector<std::string> parts;
        // Multiple selection answers an array even for one file, which is then a single full path.
        // Several files give the folder first and the bare names after it.
        with_native_memory(vm, [&] { parts = SplitSelection(buffer.data(), buffer.size()); });
        host_text_array_from_ansi(vm, result, parts);
    } else {
        host_text_from_ansi(vm, result, buffer.data());
    }
}

// ---- extended file dialogs ------------------------------------------------------

std::string present_text(ScriptVM* vm, ScriptValue* args, int64_t k)
{
    return k <= proc_arg_count(args) ? host_text_to_ansi(vm, args[k]) : std::string();
}

// The result is set to false first, so each early return below already has its answer. Fewer than
// three arguments end the call without showing a dialog.
void extended_file_dialog(ScriptVM* vm, ScriptValue* args, ScriptValue* result, bool open)
{
    *result = value_bool(false);
    if (proc_arg_count(args) < 3) return;
    std::string filter = present_text(vm, args, 1);
    std::string default_folder = present_text(vm, args, 2);
    bool remember = value_to_boolean(vm, args[3]) != 0;
    std::string extension = present_text(vm, args, 4);
    std::string view = present_text(vm, args, 5);

    RegistryProfile* profile = ApplicationProfile();
    std::string initial_folder;
    if (remember) {
        // The stored folder wins over the default one, which is used when there is no profile or
        // the value cannot be read.
        if (!profile || !profile->ReadString(kLastFolderSection, kLastFolderValue, initial_folder))
            initial_folder = default_folder;
    }
    // The dialog copies these strings into its own members, so the temporaries may end with this
    // statement. The empty third argument means that no file name is suggested.
    CNewFileDlg dialog(open, extension, std::string(), kExtendedFileFlags, filter, GetMainHwnd(),
                       ViewCommandFromName(view), initial_folder);
    if (dialog.DoModal() != IDOK) {
        report_dialog_error(vm);
        return;
    }
    std::string path = dialog.GetPathName();
    if (path.size() > MAX_PATH) path.resize(MAX_PATH);
    // Stored after each successful choice, also when remember is false, so a later call that asks
    // for the last folder finds the newest one.
    if (profile) profile->WriteString(kLastFolderSection, kLastFolderValue, DriveAndFolder(path));
    host_text_from_ansi(vm, result, path);
}

// ---- colour and font ----------------------------------------------------------------

void choose_color(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    // The system requires room for 16 custom colours. They start as black on each call, and what
    // the user defines there is gone when the method returns.
    COLORREF custom[16] = {};
    CHOOSECOLORA cc = {};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = GetMainHwnd();
    cc.lpCustColors = custom;
    cc.Flags = CC_FULLOPEN | CC_ANYCOLOR;
    ScriptValue start = proc_arg(args, 1);
    if (start.tag == TagInteger) {
        // Without CC_RGBINIT the system would ignore rgbResult. A script's red, 0xFF0000, becomes
        // 0x0000FF here and is swapped back on the way out.
        cc.Flags |= CC_RGBINIT;
        cc.rgbResult = SwapRedBlue((uint32_t)start.u.i);
    }
    if (!ChooseColorA(&cc)) {
        report_dialog_error(vm);
        *result = value_bool(false);
        return;
    }
    *result = value_int(SwapRedBlue(cc.rgbResult));
}

int screen_pixels_per_inch()
{
    HDC screen = GetDC(nullptr);
    // 96 is the usual screen resolution, used when no device context can be had.
    int pixels = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return pixels;
}

void choose_font(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    FontRecord font;
    memset(&font, 0, sizeof font);
    if (const FontRecord* given = font_object_data_of(vm, proc_arg(args, 1))) {
        // The dialog works on a copy, so the script's own FontObject keeps its values whatever the
        // user picks.
        font = *given;
        // The stored height is replaced by one computed from the points: 12 points at 96 pixels
        // per inch give -16. The minus sign asks for character height rather than cell height.
        font.log_font.height = FontHeightForPoints(font.size, screen_pixels_per_inch());
    }
    LOGFONTA log_font;
    // ScriptLogFont has the layout of LOGFONTA, so the bytes can be copied across here and back
    // again after the dialog.
    memcpy(&log_font, &font.log_font, sizeof log_font);
    CHOOSEFONTA cf = {};
    cf.lStructSize = sizeof cf;
    cf.hwndOwner = GetMainHwnd();
    cf.lpLogFont = &log_font;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_EFFECTS;
    cf.rgbColors = SwapRedBlue(font.colour);
    cf.iPointSize = font.size * 10;
    // Unlike the other dialogs, this one answers null rather than false when nothing was chosen.
    if (!ChooseFontA(&cf)) {
        report_dialog_error(vm);
        *result = value_null();
        return;
    }
    memcpy(&font.log_font, &log_font, sizeof log_font);
    font.colour = SwapRedBlue(cf.rgbColors);
    // iPointSize counts tenths of a point and is set by the system on return. The division drops
    // the fraction, so 105 (10.5 points) becomes 10.
    font.size = cf.iPointSize / 10;
    font_object_make(vm, font, result);
}

// ---- folder choice ----------------------------------------------------------------------

// Starts on the initial folder and shows each selection's path as the
// status text.
int CALLBACK browse_callback(HWND dialog, UINT message, LPARAM lparam, LPARAM initial_folder)
{
    if (message == BFFM_INITIALIZED) {
        // TRUE tells the system that the last argument is a path; FALSE would mean an item list.
        SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, initial_folder);
    } else if (message == BFFM_SELCHANGED) {
        char path[MAX_PATH] = "";
        // Items without a file system path make this fail, and the status text then keeps its
        // previous value.
        if (SHGetPathFromIDListA(reinterpret_cast<LPCITEMIDLIST>(lparam), path))
            SendMessageA(dialog, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

void browse(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    std::string title, initial_folder;
    bool has_title = host_text_argument(vm, args, 1, &title);
    bool has_folder = host_text_argument(vm, args, 2, &initial_folder);
    bool computers = value_to_boolean(vm, proc_arg(args, 3)) != 0;

    char display_name[MAX_PATH] = "";
    BROWSEINFOA info = {};
    info.hwndOwner = GetMainHwnd();
    info.pszDisplayName = display_name;
    info.lpszTitle = has_title ? title.c_str() : nullptr;
    // Both forms ask for BIF_STATUSTEXT, because browse_callback writes to that status line.
    info.ulFlags = computers ? BIF_STATUSTEXT | BIF_BROWSEFORCOMPUTER : BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    if (has_folder) {
        info.lpfn = browse_callback;
        // The callback receives this pointer as its last argument. The string outlives it, since
        // the call below returns only after the dialog has closed.
        info.lParam = reinterpret_cast<LPARAM>(initial_folder.c_str());
    }
    LPITEMIDLIST chosen = SHBrowseForFolderA(&info);
    char path[MAX_PATH] = "";
    bool ok = chosen && SHGetPathFromIDListA(chosen, path);
    // The item list belongs to the caller and is freed even when it has no path. A cancel leaves
    // no error text, since CommDlgExtendedError does not cover this shell dialog.
    if (chosen) CoTaskMemFree(chosen);
    if (ok) host_text_from_ansi(vm, result, path);
    else *result = value_bool(false);
}

// Answers 1 when the name was handled and 0 when it is unknown. The instance is ignored, because
// the dialogs need no state between calls.
int Dialogs_method(ScriptVM* vm, ClassDescriptor*, void*, uint32_t atom, ScriptValue* result, ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Dialogs]");
        return 1;
    }
    static const char* const kMethods[] = {"msgBox",   "fileOpen",    "fileSave",   "fileOpen2",
                                           "fileSave2", "chooseColor", "chooseFont", "browse"};
    // The position in kMethods is the case number below, so a new name must be added at the same
    // place in both.
    int method = -1;
    for (int i = 0; i < (int)(sizeof kMethods / sizeof kMethods[0]) && method < 0; ++i)
        if (atom == atom_intern(vm, kMethods[i])) method = i;
    switch (method) {
    case 0: msg_box(vm, args, result); return 1;
    case 1: plain_file_dialog(vm, args, result, true); return 1;
    case 2: plain_file_dialog(vm, args, result, false); return 1;
    case 3: extended_file_dialog(vm, args, result, true); return 1;
    case 4: extended_file_dialog(vm, args, result, false); return 1;
    case 5: choose_color(vm, args, result); return 1;
    case 6: choose_font(vm, args, result); return 1;
    case 7: browse(vm, args, result); return 1;
    default: return 0;
    }
}

}  // namespace

void Dialogs_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->method = Dialogs_method;
    // Dialogs objects hold no data of their own, so only methods and a constructor are set here.
    cls->construct = HostObject_NewEmpty;
    class_bind_global(vm, cls, "Dialogs");
}
