// The window of a shown Form: a dialog whose client area is the stage of a
// movie played by its own Flash control. The control's fscommand and
// ExternalInterface calls go to the main frame, except the command that
// ends the Form. Windows only.
#pragma once

#include <windows.h>
#include <ocidl.h>

#include <string>

#include "com_ptr.h"
#include "control_host.h"
#include "engine/vm/vm.h"
#include "shockwave_flash.h"
#include "window.h"

struct FormData;
class CFormDlg;

// The Form's Flash window: takes the control's own window over, so it sees
// the mouse first (dragging the dialog, no right press for the control) and
// hands the rest on.
class CFormFlashWnd : public classlib::Window {
public:
    explicit CFormFlashWnd(CFormDlg& dialog) : dialog_(dialog) {}
    ~CFormFlashWnd() override;

    // Creates the control (from control_file, or by class id with a property
    // bag when it is empty) as child `id` of parent and loads the movie.
    bool CreateFormFlashControl(const std::string& control_file, const std::string& movie,
                                const std::string& flash_vars, HWND parent, UINT id);
    IShockwaveFlash* control() const { return control_; }
    IDispatch* dispatch() const { return dispatch_; }

protected:
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;

private:
    void OnMouse(UINT msg, WPARAM wparam);
    void Release();

    CFormDlg& dialog_;
    classlib::ControlHost host_;
    IDispatch* dispatch_ = nullptr;       // one reference each
    IShockwaveFlash* control_ = nullptr;
    bool pressed_ = false;
    bool dragging_ = false;
    HWND previous_capture_ = nullptr;
    POINT press_point_ = {0, 0};
    RECT press_rect_ = {0, 0, 0, 0};
};

// The property bag handed to a control made by class id: the movie and its
// FlashVars, nothing else.
class CFormPropertyBag : public IPropertyBag {
public:
    CFormPropertyBag(std::wstring flash_vars, std::wstring movie)
        : flash_vars_(std::move(flash_vars)), movie_(std::move(movie)) {}
    virtual ~CFormPropertyBag() = default;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
    STDMETHODIMP Write(LPCOLESTR name, VARIANT* value) override;

private:
    ULONG refs_ = 1;
    std::wstring flash_vars_, movie_;
};

struct FormSettings {
    std::string movie;
    std::string mask_name;  // "": no mask
    std::string caption;
    std::string flash_vars;
    bool show_caption = false;
    bool can_drag = false;
};

class CFormDlg : public classlib::Window {
public:
    CFormDlg(FormData* form, ScriptVM* vm, bool modal, const FormSettings& settings);
    ~CFormDlg() override;

    // The movie exists and has a stage of positive size.
    bool Prepare();
    // Creates the modeless dialog; false when it cannot be made.
    bool CreateModeless(HWND parent);
    // Runs the modal dialog until it ends; false when it cannot be made.
    bool DoModal(HWND parent);

    // Ends the dialog: the Form's onExit first while it is still attached.
    void OnCancel();
    // Ends a detached dialog from inside a collection: nothing is sent to a
    // window now, the window goes once the collection is over.
    void CancelLater();
    // True the first time only: onExit runs once per dialog, even when it
    // closes the Form itself.
    bool BeginEnding();
    // The dialog forgets its Form (and the Form its dialog).
    void DetachFromForm();

    FormData* form() const { return form_; }
    bool modal() const { return modal_; }
    bool canDrag() const { return settings_.can_drag; }
    std::string& returnText() { return return_text_; }
    ScriptValue& windowValue() { return window_value_; }
    CFormFlashWnd& flashWnd() { return flash_; }

    bool PreTranslateMessage(MSG* msg) override;

    // The control's events.
    void OnFsCommand(const std::string& command, const std::string& argument);
    void OnFlashCall(BSTR request);

protected:
    LRESULT OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) override;
    void PostNcDestroy() override;

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam);
    BOOL OnInitDialog();
    void FitClientToStage();
    void LoadFormRegion(const std::string& path);
    void ConnectEvents();

    CFormFlashWnd flash_;
    bool modal_;
    FormSettings settings_;
    int stage_width_ = 0, stage_height_ = 0;
    std::string return_text_;
    FormData* form_;
    ScriptValue window_value_;
    ScriptVM* vm_;
    HWND parent_ = nullptr;
    bool ended_ = false;       // a modal dialog's loop stops
    bool ending_ = false;      // OnCancel ran: onExit is not called again
    int in_event_ = 0;         // inside one of the control's events
};

// The Form's side of the dialog: calls onExit (when it holds a function)
// with the text, `this` being a Form value for the same instance data.
void Form_CallOnExit(FormData* form, const std::string& text);
// The dialog of a Form value detaches itself from it.
void Form_ForgetDialog(FormData* form, CFormDlg* dialog);
