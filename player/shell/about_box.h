// The About box (dialog 3000) with its picture or movie, texts and memory
// lines; the hyperlink label (window class "KAVURL") it shows its two
// addresses with; and CHoverButton, the bitmap button of the options' help
// file that lights up under the mouse. Windows only.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "flash_host_window.h"
#include "option_sheet.h"
#include "project_settings.h"

// Registers the hyperlink label's window class (once, at start-up).
bool RegisterHyperlinkClass();
// Sets a hyperlink label up: caption, address, colour and font; the label
// is resized to its caption.
void SetHyperlink(HWND dialog, int control_id, const std::string& caption, const std::string& address,
                  COLORREF color, const LogFontRecord& font);
// What a released hyperlink does with its address (ShellExecute "open" by
// default); tests put their own here. Null restores the default.
void SetHyperlinkOpener(std::function<void(const std::string& address)> opener);

// A bitmap button of three frames side by side (normal, pressed, under the
// mouse), drawn by its parent's WM_DRAWITEM.
class CHoverButton : public classlib::Window {
public:
    ~CHoverButton() override;
    // The strip from the program's bitmap resource; answers 1.
    int LoadBitmaps(UINT bitmap_id);
    void DrawItem(const DRAWITEMSTRUCT& item);
    bool PreTranslateMessage(MSG* msg) override;

    bool hover = false;
    int frameWidth = 0, frameHeight = 0;
    HBITMAP strip = nullptr;
    bool tracking = false;
    HWND toolTip = nullptr;

protected:
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
};

class CAboutDlg : public COptDialog {
public:
    // picture_path: the About picture's local path ("" for the picture
    // resource); settings: the application texts and the About block.
    CAboutDlg(std::string picture_path, std::string caption_text, const ProjectSettings& settings, HWND parent);
    ~CAboutDlg() override;
    INT_PTR DoModal();

    std::string picturePath;
    std::string captionText;
    std::string memoryLine1, memoryLine2;
    HBITMAP picture = nullptr;
    CSWF movieHost;
    bool transparentPicture = false;

protected:
    BOOL OnInitDialog() override;
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

private:
    void ShowMovie();
    void Paint(HDC dc);
    bool ItemRect(int id, RECT& rect) const;
    void DeletePicture();

    const ProjectSettings& settings_;
    HWND parent_;
};
