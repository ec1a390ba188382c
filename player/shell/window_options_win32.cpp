#include "window_options.h"

// The window options (styles, size and position, masks, top-most state, the
// system menu and the mouse and key filters of the interaction settings)
// fill these in. Until then the filters pass every message to the control
// and the appliers leave the window as it was created.

int FilterMouseMessage(HWND, CShockwaveFlash*, const ProjectSettings&, UINT, WPARAM, int, int) { return 1; }

int FilterKeyMessage(HWND, CShockwaveFlash*, const ProjectSettings&, UINT, WPARAM) { return 1; }

void ComputeWindowStyles(const ProjectSettings&, DWORD* remove, DWORD* add, DWORD* ex_remove, DWORD* ex_add)
{
    *remove = *add = *ex_remove = *ex_add = 0;
}

void ApplyWindowStyles(HWND, const ProjectSettings&) {}

void ApplyWindowSizeAndPosition(HWND, const ProjectSettings&, const std::string&) {}

LRESULT ApplyWindowShape(HWND, CShockwaveFlash*, const ProjectSettings&) { return 0; }

double GetClientAspectRatio(HWND window)
{
    RECT client;
    if (!GetClientRect(window, &client) || client.bottom <= 0) return 0;
    return double(client.right) / double(client.bottom);
}

void ApplyTopMost(HWND, uint32_t, bool) {}

void ApplyMiscAppearance(HWND, const ProjectSettings&) {}

void ApplySystemMenuOptions(HWND, uint32_t, int) {}
