// The player's icon in the notification area: its tip, balloon tips, the
// pop-up menu, and the mouse events that either drive the built-in
// behaviour or go to the script's SysTray handlers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "engine/vm/value.h"

class CShockwaveFlash;
struct ScriptVM;

constexpr UINT kTrayNotifyId = 128;
constexpr int kTrayHandlerCount = 6;

class CTrayIcon {
public:
    CTrayIcon() = default;
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Each answers 0 without a main window, without an icon or in the wrong
    // shown state; else the notification area's answer.
    BOOL Show();
    BOOL Hide();
    BOOL Update();
    BOOL ShowBalloon();
    // A null icon changes nothing; the icon is owned from here on.
    BOOL SetIcon(HICON icon);
    BOOL LoadIconFile(const char* path);
    BOOL SetBalloonIcon(const char* name);
    void SetDefaultHandling(bool on) { defaultHandling = on ? 1 : 0; }
    HICON icon() const { return icon_; }

    int shown = 0;
    int balloonIcon = 0;  // NIIF_ value
    int defaultHandling = 1;
    ScriptVM* scriptContext = nullptr;
    std::string tip, balloonText, balloonTitle;
    int balloonTimeout = 3000;
    ScriptValue handlers[kTrayHandlerCount] = {};

private:
    HICON icon_ = nullptr;
};

CTrayIcon& TrayIcon();

// Shows a hidden window (and restores it), minimizes and hides a visible
// one, restores a visible minimized one.
void ToggleWindowVisibility(HWND window);

// The frame's WM_TRAYNOTIFY for the icon: default behaviour or script event.
LRESULT OnTrayMouseMessage(HWND main_window, CShockwaveFlash* host, UINT mouse_message, uint32_t context_menu_items);

// Calls the SysTray handler of the index with _Tray_ as this.
void FireTrayEvent(int index);
