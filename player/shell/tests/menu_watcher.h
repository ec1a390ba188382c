// A main window for the tests under Wine that open its menus: it records the
// pop-ups it tracks and the system commands it gets, and dismisses the menu
// as soon as it waits for input.
#pragma once

#include <windows.h>

#include <string>

#include "window.h"

class MenuWatcher : public classlib::Window {
public:
    int popups = 0, sysCommands = 0;
    UINT lastSysCommand = 0xFFFF;
    // The first pop-up recorded since it was last cleared: each item's text
    // ("-" for a separator, "*" after the default item) followed by "|".
    std::string outline;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override
    {
        if (msg == WM_INITMENUPOPUP) {
            ++popups;
            if (outline.empty()) outline = Outline(reinterpret_cast<HMENU>(wparam));
        }
        if (msg == WM_ENTERIDLE && wparam == MSGF_MENU) EndMenu();
        if (msg == WM_SYSCOMMAND) {
            ++sysCommands;
            lastSysCommand = UINT(wparam);
            return 0;
        }
        return DefaultHandling(msg, wparam, lparam);
    }

private:
    static std::string Outline(HMENU menu)
    {
        std::string outline;
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[260] = {};
            GetMenuStringA(menu, UINT(i), text, sizeof text, MF_BYPOSITION);
            UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
            outline += (state & MF_SEPARATOR) ? std::string("-") : std::string(text);
            if (GetMenuDefaultItem(menu, TRUE, 0) == UINT(i)) outline += "*";
            outline += "|";
        }
        return outline;
    }
};

// A timer procedure that ends the open menu, should Wine send no idle message.
inline void CALLBACK EndMenuTimer(HWND, UINT, UINT_PTR, DWORD) { EndMenu(); }
