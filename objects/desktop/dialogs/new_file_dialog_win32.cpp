/*
 * Runs one open or save dialog from strings kept in the object, because the system structure only
 * points at them. DoModal passes the object as custom data, HookProc stores it on the hook window
 * at WM_INITDIALOG, and the posted kShowViewMessage later finds it there to send the view command.
 * The object must therefore live until DoModal returns.
 */
#include "objects/desktop/dialogs/new_file_dialog_win32.h"

#include <commdlg.h>

#include <algorithm>

#include "objects/desktop/dialogs/dialog_rules.h"
#include "player/file_system.h"

namespace {
// Posted once the dialog stands, so the file list exists when the view
// command is sent.
constexpr UINT kShowViewMessage = WM_USER + 1;
}  // namespace

CNewFileDlg::CNewFileDlg(bool open, const std::string& default_extension, const std::string& file_name, DWORD flags,
                         const std::string& filter, HWND parent, DWORD view_command, const std::string& initial_folder)
    : open_(open),
      default_extension_(default_extension),
      filter_(FilterFromBars(filter)),
      initial_folder_(initial_folder),
      file_(MAX_PATH + 1, '\0'),
      flags_(flags),
      parent_(parent),
      view_command_(view_command)
{
    // Replaces as many NULs as it inserts, so the length stays MAX_PATH + 1 and the last character
    // stays NUL.
    file_.replace(0, std::min<size_t>(file_name.size(), MAX_PATH), file_name, 0, MAX_PATH);
}

int CNewFileDlg::DoModal()
{
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;  // the form with the Windows 2000 fields
    ofn.hwndOwner = parent_;
    // An empty filter was turned into two NULs, so a size of 2 means that there is none.
    ofn.lpstrFilter = filter_.size() > 2 ? filter_.c_str() : nullptr;
    ofn.lpstrFile = &file_[0];
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrDefExt = default_extension_.empty() ? nullptr : default_extension_.c_str();
    // The caller's flags need not name the hook or the explorer style, yet HookProc and the view
    // command depend on both.
    ofn.Flags = flags_ | OFN_EXPLORER | OFN_ENABLEHOOK;
    ofn.lpfnHook = HookProc;
    ofn.lCustData = reinterpret_cast<LPARAM>(this);
    if (!initial_folder_.empty() && IsDirectory(initial_folder_)) ofn.lpstrInitialDir = initial_folder_.c_str();
    BOOL chosen = open_ ? GetOpenFileNameA(&ofn) : GetSaveFileNameA(&ofn);
    return chosen ? IDOK : IDCANCEL;
}

UINT_PTR CALLBACK CNewFileDlg::HookProc(HWND hook, UINT message, WPARAM, LPARAM lparam)
{
    if (message == WM_INITDIALOG) {
        const OPENFILENAMEA* ofn = reinterpret_cast<const OPENFILENAMEA*>(lparam);
        SetWindowLongPtrA(hook, GWLP_USERDATA, ofn->lCustData);
        reinterpret_cast<CNewFileDlg*>(ofn->lCustData)->OnInitDialog(hook);
        return 0;
    }
    if (message == kShowViewMessage) {
        CNewFileDlg* self = reinterpret_cast<CNewFileDlg*>(GetWindowLongPtrA(hook, GWLP_USERDATA));
        // The pointer is still null if the message arrives before WM_INITDIALOG.
        if (self) self->OnShowView(hook);
        return 1;
    }
    return 0;
}

void CNewFileDlg::OnInitDialog(HWND hook) { PostMessageA(hook, kShowViewMessage, 0, 0); }

void CNewFileDlg::OnShowView(HWND hook)
{
    // The file list belongs to the dialog, which is the parent of the hook window.
    HWND view = GetDlgItem(GetParent(hook), kShellViewControlId);
    if (view) SendMessageA(view, WM_COMMAND, view_command_, 0);
}
