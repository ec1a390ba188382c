/*
 * Lays out and paints the panes of the frame's status bar. Window() attaches the object to the bar
 * and has to succeed before panes or icons are set. SetStatusPanes rebuilds panes_ from texts,
 * Refresh works out edges_ and passes the layout to the control, and painting reads both back.
 * panes_ and icons_ are indexed by the same pane number, so they must keep equal lengths.
 */
#include "objects/desktop/appservices/status_bar_win32.h"
#include "objects/desktop/host_frame_win32.h"

#include <commctrl.h>


namespace {

constexpr int kMinBarHeight = 20;

// The player's message font; the caller deletes it.
HFONT NewMessageFont()
{
    NONCLIENTMETRICSA metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // The fallback above is a stock font, which DeleteObject tolerates, so callers can treat both
    // results alike.
    return CreateFontIndirectA(&metrics.lfMessageFont);
}

void FillColor(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace

CMyStatusBar& StatusBarObject()
{
    static CMyStatusBar bar;
    return bar;
}

HWND CMyStatusBar::Window()
{
    HostFrame* frame = MainHostFrame();
    HWND bar = frame ? frame->StatusBarWindow() : nullptr;
    if (!bar || !IsWindow(bar)) return nullptr;
    // The frame may have a different bar window than last time. The object then moves over to it,
    // and Refresh passes on the panes it already holds.
    if (hwnd() != bar) {
        if (hwnd()) Detach();
        if (!Attach(bar)) return nullptr;
        Refresh();
    }
    return bar;
}

void CMyStatusBar::SetStatusPanes(const std::vector<std::string>& texts)
{
    HWND bar = hwnd();
    HDC dc = GetDC(bar);
    HFONT font = NewMessageFont();
    // Text is measured with the font PaintStatusBar draws with, so the widths fit what is shown.
    // The old font has to be selected back before this one can be deleted.
    HGDIOBJ old = SelectObject(dc, font);
    panes_ = MakeStatusPanes(texts, [&](const std::string& text) {
        SIZE size = {0, 0};
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
        return int(size.cx);
    });
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(bar, dc);
    // Old icons are destroyed while icons_ still has its old length. It is resized before the
    // messages below, because WM_SIZE leads to Refresh, which reads icons_ for each new pane.
    DestroyIcons();
    icons_.assign(panes_.size(), nullptr);
    SendMessageW(bar, SB_SETMINHEIGHT, kMinBarHeight, 0);
    // The control applies a new minimum height only when it handles a WM_SIZE.
    SendMessageW(bar, WM_SIZE, 0, 0);
    Refresh();
}

BOOL CMyStatusBar::SetPaneIcon(size_t index, HICON icon)
{
    HICON previous = icons_[index];
    icons_[index] = icon;
    BOOL answer = BOOL(SendMessageW(hwnd(), SB_SETICON, WPARAM(index), LPARAM(icon)));
    // The old icon is destroyed after the control has been given the new one. Setting the same
    // handle again must not destroy it, hence the comparison.
    if (previous && previous != icon) DestroyIcon(previous);
    RepaintPane(index);
    return answer;
}

void CMyStatusBar::DestroyIcons()
{
    HWND bar = hwnd();
    for (size_t i = 0; i < icons_.size(); ++i) {
        if (!icons_[i]) continue;
        // The control is told to drop the icon before its handle becomes invalid.
        if (bar) SendMessageW(bar, SB_SETICON, WPARAM(i), 0);
        DestroyIcon(icons_[i]);
        icons_[i] = nullptr;
    }
}

void CMyStatusBar::Refresh()
{
    HWND bar = hwnd();
    if (!bar) return;
    RECT client;
    GetClientRect(bar, &client);
    // Edges depend on the client width, so they are computed again on each refresh; the scroll bar
    // width is also the width of the size grip.
    edges_ = StatusPaneRightEdges(panes_, client.right, GetSystemMetrics(SM_CXVSCROLL));
    SendMessageW(bar, SB_SETPARTS, WPARAM(edges_.size()), LPARAM(edges_.data()));
    for (size_t i = 0; i < panes_.size(); ++i) {
        SendMessageA(bar, SB_SETTEXTA, WPARAM(i), LPARAM(panes_[i].text.c_str()));
        if (icons_[i]) SendMessageW(bar, SB_SETICON, WPARAM(i), LPARAM(icons_[i]));
    }
    InvalidateRect(bar, nullptr, TRUE);
}

void CMyStatusBar::RepaintPane(size_t index)
{
    // Unlike SetPaneIcon, this checks the index itself and ignores one out of range.
    if (!hwnd() || index >= panes_.size()) return;
    SendMessageA(hwnd(), SB_SETTEXTA, WPARAM(index), LPARAM(panes_[index].text.c_str()));
    RECT rect = PaneRect(index);
    InvalidateRect(hwnd(), &rect, TRUE);
}

RECT CMyStatusBar::PaneRect(size_t index) const
{
    RECT client = {0, 0, 0, 0};
    GetClientRect(hwnd(), &client);
    RECT rect = {0, 2, 0, client.bottom};
    if (index < edges_.size()) {
        // A pane begins where the one before it ends: with edges 100 and 250, pane 1 spans 100 to
        // 250 and pane 0 spans 0 to 100. An index without an edge gives zero width.
        rect.left = index ? edges_[index - 1] : 0;
        rect.right = edges_[index];
    }
    return rect;
}

LRESULT CMyStatusBar::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd(), &paint);
        if (dc) PaintStatusBar(dc);
        EndPaint(hwnd(), &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // the paint fills the whole bar
    case WM_SIZE: {
        // The default handling goes first so that the bar has its new size when Refresh measures
        // it.
        LRESULT result = DefaultHandling(msg, wparam, lparam);
        Refresh();
        return result;
    }
    default:
        return DefaultHandling(msg, wparam, lparam);
    }
}

void CMyStatusBar::PaintStatusBar(HDC dc)
{
    RECT client;
    GetClientRect(hwnd(), &client);
    FillColor(dc, client, backgroundColor);
    HFONT font = NewMessageFont();
    HGDIOBJ old_font = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);

    for (size_t i = 0; i < panes_.size(); ++i) {
        const StatusPane& pane = panes_[i];
        RECT whole = PaneRect(i), area = whole;
        // Leaves a pixel on each side for the border: a pane from 0 to 100 has an area from 1 to
        // 99, so the progress width is worked out from 98.
        InflateRect(&area, -1, -1);
        COLORREF color = textColor;
        // Only pane 0 can show progress, and -1 means no bar. A width of 0 still counts as a bar
        // and switches the whole text to progressTextColor.
        int bar = i == 0 ? ProgressBarWidth(progress, area.right - area.left) : -1;
        if (bar >= 0) {
            FillColor(dc, {area.left, area.top, area.left + bar, area.bottom}, progressBarColor);
            color = progressTextColor;
        }
        // A disabled pane loses its text and icon but keeps its background, any progress bar and
        // its border.
        if (!(pane.style & kPaneDisabled)) {
            RECT text = area;
            // The icon is 16 pixels wide, so it is left out when the area has 15 or fewer. The
            // text then starts 6 pixels in instead of 18.
            if (icons_[i] && area.right - area.left > 15) {
                DrawIconEx(dc, area.left, area.top, icons_[i], 16, 16, 0, nullptr, DI_NORMAL);
                text.left += 18;
            } else {
                text.left += 6;
            }
            SetTextColor(dc, color);
            DrawTextA(dc, pane.text.c_str(), int(pane.text.size()), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        }
        // Drawn last, over the full pane rectangle, so the fills do not cover the border.
        if (!(pane.style & kPaneNoBorders)) DrawEdge(dc, &whole, BDR_SUNKENOUTER, BF_RECT);
    }

    const int grip_width = GetSystemMetrics(SM_CXVSCROLL), grip_height = GetSystemMetrics(SM_CYHSCROLL);
    const int last = edges_.empty() ? 0 : edges_.back();
    // The grip appears only if the panes leave room for it: with a width of 400, a last edge of
    // 383 and a grip of 17, it just fits.
    if (client.right - last >= grip_width) {
        RECT grip = {client.right - grip_width, client.bottom - grip_height, client.right, client.bottom};
        DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    }
    // The font has to leave the device context before it can be deleted.
    SelectObject(dc, old_font);
    DeleteObject(font);
}
