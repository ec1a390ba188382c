// The rules of the common dialogs that need no window: filter texts, the
// answer of a multiple selection, flag words, view commands, colours, font
// heights and where a dialog is centred. The Windows code applies them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Flag words as the system defines them.
enum : uint32_t {
    kOfnOverwritePrompt = 0x2,
    kOfnHideReadOnly = 0x4,
    kOfnEnableHook = 0x20,
    kOfnAllowMultiSelect = 0x200,
    kOfnExplorer = 0x80000,
    kOfnEnableSizing = 0x800000,
};

// "Description|*.ext|..." as the dialog wants it: every '|' becomes a NUL,
// and the list ends with two NULs.
std::string FilterFromBars(const std::string& filter);

// The strings of a NUL-separated buffer up to the first empty one: the
// folder and then the names of a multiple selection, or one full path.
std::vector<std::string> SplitSelection(const char* buffer, size_t size);

// The flags of the plain open dialog, with or without multiple selection.
uint32_t PlainOpenFlags(bool multi_select);
// The flags of the plain save dialog: the script's flags and our own.
uint32_t PlainSaveFlags(uint32_t script_flags);
// The flags of the extended file dialogs.
constexpr uint32_t kExtendedFileFlags = kOfnEnableSizing | kOfnHideReadOnly | kOfnOverwritePrompt;

// The size of the plain dialogs' file buffer and the multi-selection one.
constexpr size_t kPlainFileBuffer = 261;
constexpr size_t kMultiFileBuffer = 4096;

// The shell-view command that shows the file list in the named view
// ("ICONS", "LIST", "DETAIL", "TILES", any case); thumbnails otherwise.
uint32_t ViewCommandFromName(const std::string& name);
// The file list control of the explorer-style dialog.
constexpr int kShellViewControlId = 1121;

// Script colours are 0x00RRGGBB, the system's 0x00BBGGRR.
constexpr uint32_t SwapRedBlue(uint32_t colour)
{
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// The drive and folder of a path (with its last separator): "C:\a\b.txt"
// gives "C:\a\".
std::string DriveAndFolder(const std::string& path);

// a * b / c rounded to the nearest, -1 when c is 0 (the system's MulDiv).
int32_t MulDivRounded(int32_t a, int32_t b, int32_t c);
// The LOGFONT height of a size in points at the given pixels per inch.
inline int32_t FontHeightForPoints(int32_t points, int32_t pixels_per_inch)
{
    return -MulDivRounded(points, pixels_per_inch, 72);
}

struct Rect {
    int32_t left, top, right, bottom;
};
// Where a window's top-left corner goes so that its client area (given by
// the offsets of the client area from the window's corner and its size)
// is centred in the target rectangle.
void CentredPosition(const Rect& target, int32_t client_dx, int32_t client_dy, int32_t client_width,
                     int32_t client_height, int32_t* x, int32_t* y);
