// The options sheet: five pages that edit the project settings, shown as a
// Win32 property sheet whose pages are class-library dialogs. On OK every
// page writes its block of the settings, which are then stored in the
// profile (section "Settings", value "Options"). Windows only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "dialog.h"
#include "option_pages.h"
#include "project_settings.h"

// What every page is given: the settings it edits and the project's masks.
struct OptionsContext {
    ProjectSettings* settings = nullptr;
    std::vector<std::string> maskNames;
};

// The base of the option pages (and of the About box): a dialog that loads
// its block of the settings when it is initialised and saves it when the
// sheet is closed with OK.
class COptDialog : public classlib::Dialog {
public:
    OptionsContext* options = nullptr;  // null until the page is attached
    int mode = 0;                       // always 0 here
    RECT initialRect = {0, 0, 0, 0};

    virtual void SaveOptions(OptionsContext* context, int mode) {}
    virtual void LoadOptions(OptionsContext* context, int mode) {}
    virtual void AttachOptions(OptionsContext* context)
    {
        options = context;
        LoadOptions(context, 0);
    }

    // The dialog procedure of every page: on WM_INITDIALOG it attaches the
    // page object named by the page parameter; it answers 0 to everything.
    static INT_PTR CALLBACK PageDialogProc(HWND page, UINT msg, WPARAM wparam, LPARAM lparam);

protected:
    BOOL OnInitDialog() override;
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
    // Opens the help file of the settings (PSN_HELP).
    void OpenHelpFile();
};

// One page: its kind names the value tables of option_pages.h.
class COptionPage : public COptDialog {
public:
    explicit COptionPage(OptionPage kind) : kind_(kind) {}
    OptionPage kind() const { return kind_; }
    static int DialogId(OptionPage kind);
    static int TabIconId(OptionPage kind);

    void SaveOptions(OptionsContext* context, int mode) override;
    void LoadOptions(OptionsContext* context, int mode) override;

    // The page's controls as values, and values shown (only those given).
    virtual OptionControls ReadControls() const;
    virtual void ShowControls(const OptionControls& controls);

protected:
    BOOL OnInitDialog() override;
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
    // Before the settings are loaded: lists, ranges and limits.
    virtual void SetUpControls() {}
    virtual void OnCommand(int id, int code);
    void UpdateEnabling();

private:
    OptionPage kind_;
};

class CPrjAppearanceDlg : public COptionPage {
public:
    CPrjAppearanceDlg() : COptionPage(OptionPage::Appearance) {}

protected:
    void SetUpControls() override;
};

class CPrjSize_PosDlg : public COptionPage {
public:
    CPrjSize_PosDlg() : COptionPage(OptionPage::SizeAndPosition) {}

protected:
    void SetUpControls() override;
    void OnCommand(int id, int code) override;
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
    void OnAnchorChanged();
};

class CPrjInteractionDlg : public COptionPage {
public:
    CPrjInteractionDlg() : COptionPage(OptionPage::Interaction) {}
};

class CPrjBehaviourDlg : public COptionPage {
public:
    CPrjBehaviourDlg() : COptionPage(OptionPage::Behaviour) {}
};

class CHoverButton;

class CPrjMiscellaneousDlg : public COptionPage {
public:
    CPrjMiscellaneousDlg();
    ~CPrjMiscellaneousDlg() override;
    COLORREF color() const { return color_; }
    // The swatch's colour travels with the controls' values.
    OptionControls ReadControls() const override;
    void ShowControls(const OptionControls& controls) override;

protected:
    void SetUpControls() override;
    void OnCommand(int id, int code) override;
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

private:
    RECT SwatchRect() const;
    void PaintSwatch(HDC dc);
    void ChooseSwatchColor(POINT at);
    void BrowseHelpFile();

    COLORREF color_ = 0x00FF00;  // until the block is loaded
    CHoverButton* browse_ = nullptr;
};

// Runs the sheet modally; answers the sheet's result (1 for OK, 0 when a
// page could not be made or the sheet was cancelled).
INT_PTR ShowOptionsSheet(HWND parent, OptionsContext& context, const wchar_t* caption);
