// The main frame's status bar as scripts shape it: owner-painted panes with
// texts, icons and borders, colours, and a progress bar in pane 0. One
// process-wide object, attached to the frame's status bar window on first
// use. Windows only.
#pragma once

#include <windows.h>

#include <vector>

#include "objects/desktop/appservices/status_panes.h"
#include "window.h"

class CMyStatusBar : public classlib::Window {
public:
    ~CMyStatusBar() override { DestroyIcons(); }
    COLORREF backgroundColor = GetSysColor(COLOR_BTNFACE);
    COLORREF frameColor = GetSysColor(COLOR_BTNSHADOW);
    COLORREF textColor = GetSysColor(COLOR_BTNTEXT);
    COLORREF progressBarColor = GetSysColor(COLOR_HOTLIGHT);
    COLORREF progressTextColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
    int progress = -1;

    // The main frame's status bar window, attached; null when there is none.
    HWND Window();

    // Every index below is checked by the caller against paneCount().
    void SetStatusPanes(const std::vector<std::string>& texts);
    size_t paneCount() const { return panes_.size(); }
    StatusPane& pane(size_t index) { return panes_[index]; }
    // The pane's icon (taken over; null: none); the one it had is destroyed.
    BOOL SetPaneIcon(size_t index, HICON icon);
    // Lays the panes out again and repaints them.
    void Refresh();
    void RepaintPane(size_t index);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

private:
    void PaintStatusBar(HDC dc);
    void DestroyIcons();
    RECT PaneRect(size_t index) const;

    std::vector<StatusPane> panes_ = MakeStatusPanes({}, [](const std::string&) { return 0; });
    std::vector<HICON> icons_ = std::vector<HICON>(1, nullptr);  // owned
    std::vector<int> edges_;
};

CMyStatusBar& StatusBarObject();
