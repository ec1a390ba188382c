// The extended file dialog: an explorer-style open or save dialog that
// starts in a chosen folder and shows its file list in a chosen view.
#pragma once

#include <windows.h>

#include <string>

class CNewFileDlg {
public:
    // filter in the "Description|*.ext|" form; an empty default extension
    // or file name means none.
    CNewFileDlg(bool open, const std::string& default_extension, const std::string& file_name, DWORD flags,
                const std::string& filter, HWND parent, DWORD view_command, const std::string& initial_folder);
    CNewFileDlg(const CNewFileDlg&) = delete;
    CNewFileDlg& operator=(const CNewFileDlg&) = delete;

    // IDOK or IDCANCEL; the initial folder is used only when it names an
    // existing folder.
    int DoModal();
    // The chosen path after IDOK.
    std::string GetPathName() const { return std::string(file_.c_str()); }

private:
    static UINT_PTR CALLBACK HookProc(HWND hook, UINT message, WPARAM wparam, LPARAM lparam);
    void OnInitDialog(HWND hook);
    void OnShowView(HWND hook);

    bool open_;
    std::string default_extension_, filter_, initial_folder_;
    std::string file_;  // the file buffer
    DWORD flags_;
    HWND parent_;
    DWORD view_command_;
};
