// The class Form: instance data with the settings a Form is shown with, the
// members over its dialog and control, and the calls of onExit.
#include "objects/desktop/form/form_class.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <new>

#include "ansi_text.h"
#include "engine/corelib/class_support.h"
#include "engine/vm/calls.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/gc.h"
#include "engine/vm/object.h"
#include "objects/desktop/application/application_rules.h"
#include "objects/desktop/form/form_dialog.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/script_call_scope.h"
#include "player/flash_control_interface.h"

namespace {

// Implements the script class Form on top of FormData and the dialog that shows it. Form_Register
// hands the procedures to the interpreter, which calls them with a member's atom; the atom is
// turned into an index of this enum. Setting a property only stores it, and show copies the
// settings into a new CFormDlg. While that dialog exists, Form and dialog point at each other and
// a root node keeps the Form alive; Form_ForgetDialog undoes the Form's side of this. The methods
// that work on the movie need the dialog's control and do nothing without it.
enum Member {
    M_MOVIE, M_SHOW_CAPTION, M_CAN_DRAG, M_CLIP_REGION, M_INIT_VARS, M_CAPTION, M_WINDOW, M_ON_EXIT,
    M_SHOW, M_CLOSE, M_GET_VARIABLE, M_SET_VARIABLE, M_TARGET_GOTO_FRAME, M_TARGET_GOTO_LABEL,
    M_TARGET_CALL_FRAME, M_TARGET_CALL_LABEL, M_SET_BASE, M_LOAD_MOVIE, M_CREATE_CONTROL, M_TO_STRING,
    M_COUNT
};
// Indexes below this are properties and the rest are methods, so a new property has to be placed
// before M_SHOW.
constexpr int kFirstMethod = M_SHOW;
// Each name stands at the index of its enum value; both lists must be changed together and in the
// same order.
const char* const kMemberNames[M_COUNT] = {
    "movie", "showCaption", "canDrag", "clipRegion", "initVars", "caption", "window", "onExit",
    "show", "close", "getVariable", "setVariable", "targetGotoFrame", "targetGotoLabel",
    "targetCallFrame", "targetCallLabel", "setBase", "loadMovie", "createControl", "toString"};

// A script value's text as UTF-16 for the control.
std::u16string Units(ScriptVM* vm, const ScriptValue& value)
{
    ScriptValue text;
    value_to_string(vm, value, &text);
    // Copies the units, so the result does not depend on the script string staying alive.
    return std::u16string(text.u.s->text, text.u.s->length);
}
// Relies on wchar_t being 16 bits wide, as on Windows. The pointer lives only as long as the
// string: a temporary passed within a call lasts until that call's full expression ends, but the
// pointer must not be stored.
const wchar_t* Wide(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

void StoreText(ScriptVM* vm, std::optional<std::string>& field, const ScriptValue& value)
{
    // Converted before the field is touched, so a failing conversion leaves the old setting in
    // place.
    std::string text = host_text_to_ansi(vm, value);
    with_native_memory(vm, [&] { field = std::move(text); });
}
void ReadText(ScriptVM* vm, const std::optional<std::string>& field, ScriptValue* out)
{
    // A setting that was never assigned reads as undefined, which keeps it apart from one set to
    // "".
    if (field) host_text_from_ansi(vm, out, *field);
    else *out = value_undefined();
}

// The Form's control while it is shown, or null.
IShockwaveFlash* FormControl(const FormData* form)
{
    // Null has two causes: there is no dialog, or its Flash window holds no control. Callers have
    // to check for it.
    return form->dialog ? form->dialog->flashWnd().control() : nullptr;
}

// --- show and close ---------------------------------------------------------

// While its dialog exists the Form is held by a root node of its own.
void KeepShownForm(ScriptVM* vm, FormData* form)
{
    // A second node would overwrite the pointer to the first, which could then no longer be
    // removed.
    if (form->shown || !form->self) return;
    form->shown = vm_root_add(vm, value_host(form->self));
}

HWND ParentFor(ClassDescriptor* cls, ScriptValue* args)
{
    // args[0] holds the argument count, so args[2] is show's second argument. The descriptor is
    // compared before the cast, because only a host object of this class carries FormData. A Form
    // that is not shown falls back to the main window.
    if (proc_arg_count(args) >= 2 && args[2].tag == TagHostObject && args[2].u.h->descriptor == cls) {
        auto* other = static_cast<FormData*>(args[2].u.h->instance);
        if (other && other->dialog && other->dialog->hwnd()) return other->dialog->hwnd();
    }
    return GetMainHwnd();
}

void ShowForm(ScriptVM* vm, ClassDescriptor* cls, FormData* form, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    // Calling show on a Form already shown changes nothing and returns null, the same answer as a
    // failure.
    if (form->dialog) return;
    // Without arguments the Form is modal.
    const bool modal = proc_arg_count(args) < 1 || value_to_boolean(vm, args[1]);
    HWND parent = ParentFor(cls, args);
    FormSettings settings;
    // The dialog works on its own copy with unset texts as "", so properties changed while the
    // Form is shown count only from the next show.
    with_native_memory(vm, [&] {
        settings.movie = form->movie.value_or("");
        settings.mask_name = form->clip_region.value_or("");
        settings.caption = form->caption.value_or("");
        settings.flash_vars = form->init_vars.value_or("");
    });
    settings.show_caption = form->show_caption;
    settings.can_drag = form->can_drag;

    CFormDlg* dialog = new (std::nothrow) CFormDlg(form, vm, modal, settings);
    if (!dialog) vm_raise_out_of_memory(vm);
    // Nothing points to the dialog yet, so a movie that cannot be shown needs only the delete.
    if (!dialog->Prepare()) {
        delete dialog;
        return;
    }
    // Attached and rooted before the window is made: DoModal returns only when the dialog has
    // ended, and scripts running meanwhile need window, close and the control.
    form->dialog = dialog;
    KeepShownForm(vm, form);
    if (!modal) {
        // A modeless dialog owns itself from here on and deletes itself when
        // its window goes.
        if (!dialog->CreateModeless(parent)) {
            Form_ForgetDialog(form, dialog);
            // Without a window there is no window end that would delete the dialog, so it is done
            // here; otherwise the dialog still deletes itself.
            if (!dialog->hwnd()) delete dialog;
            return;
        }
        string_from_cstr(vm, result, "");
        return;
    }
    if (!dialog->DoModal(parent)) {
        Form_ForgetDialog(form, dialog);
        delete dialog;
        return;
    }
    // Copied out because the text belongs to the dialog, which is deleted before the script string
    // is made.
    std::string answer = dialog->returnText();
    dialog->DetachFromForm();
    delete dialog;
    // The parent may have been destroyed while the modal loop ran.
    if (parent && IsWindow(parent)) SetFocus(parent);
    host_text_from_ansi(vm, result, answer);
}

void CloseForm(FormData* form, const std::optional<std::string>& text)
{
    CFormDlg* dialog = form->dialog;
    if (!dialog) return;
    // Without a text the dialog's present return text stays and goes to onExit.
    if (text) dialog->returnText() = *text;
    // BeginEnding is true only once per dialog. If onExit itself calls close, that inner call
    // skips the handler and ends the dialog, and the check below then stops the outer call from
    // using it again.
    if (dialog->BeginEnding()) Form_CallOnExit(form, dialog->returnText());
    if (form->dialog != dialog) return;  // onExit ended it already
    // Detached first, so that OnCancel finds no Form whose onExit it could call.
    dialog->DetachFromForm();
    dialog->OnCancel();
}

// --- Class procedures -------------------------------------------------------

int Form_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    const int member = class_member_index(cls, atom, M_COUNT);
    auto* form = static_cast<FormData*>(instance);
    // Returning 0 reports the member as not handled here; method names and unknown names both end
    // this way.
    if (member < 0 || member >= kFirstMethod || !form) return 0;
    if (set) {
        switch (member) {
        case M_MOVIE: StoreText(vm, form->movie, *value); break;
        case M_SHOW_CAPTION: form->show_caption = value_to_boolean(vm, *value) != 0; break;
        case M_CAN_DRAG: form->can_drag = value_to_boolean(vm, *value) != 0; break;
        case M_CLIP_REGION: StoreText(vm, form->clip_region, *value); break;
        case M_INIT_VARS: StoreText(vm, form->init_vars, *value); break;
        case M_CAPTION: StoreText(vm, form->caption, *value); break;
        case M_ON_EXIT: form->on_exit.Set(vm, *value); break;
        default: break;  // window is read-only
        }
        // An assignment to window also counts as handled, so it is ignored without falling through
        // to other handling.
        return 1;
    }
    switch (member) {
    case M_MOVIE: ReadText(vm, form->movie, value); break;
    case M_SHOW_CAPTION: *value = value_bool(form->show_caption); break;
    case M_CAN_DRAG: *value = value_bool(form->can_drag); break;
    case M_CLIP_REGION: ReadText(vm, form->clip_region, value); break;
    case M_INIT_VARS: ReadText(vm, form->init_vars, value); break;
    case M_CAPTION: ReadText(vm, form->caption, value); break;
    case M_WINDOW: *value = form->dialog ? form->dialog->windowValue() : value_null(); break;
    case M_ON_EXIT: *value = form->on_exit.Get(); break;
    default: break;
    }
    return 1;
}

void GetVariable(ScriptVM* vm, const FormData* form, ScriptValue* args, ScriptValue* result)
{
    // Set first, so that a Form not shown, a missing name or a failed read gives "" instead of
    // undefined.
    string_from_cstr(vm, result, "");
    IShockwaveFlash* control = FormControl(form);
    if (!control || proc_arg_count(args) < 1) return;
    wchar_t* text = nullptr;
    if (!FlashGetVariable(control, Wide(Units(vm, args[1])), &text) || !text) return;
    // The control's buffer is copied and freed before the script string is created, so an error
    // raised there cannot leave it behind.
    std::u16string answer(reinterpret_cast<const char16_t*>(text), std::wcslen(text));
    std::free(text);
    set_text(vm, result, answer);
}

// Hands the global createControl the Form's Flash window as the parent.
void CreateControl(ScriptVM* vm, const FormData* form, ScriptValue* args, ScriptValue* result)
{
    *result = value_undefined();
    HWND flash = form->dialog ? form->dialog->flashWnd().hwnd() : nullptr;
    if (!flash) return;
    // Looked up at each call, so a script that has replaced the global createControl gets its own
    // version called.
    ScriptValue callee = vm_global(vm, "createControl");
    if (callee.tag != TagHostObject && callee.tag != TagFunction) return;
    // Cell 0 is the count, 8; cells 1 to 7 are the script's arguments, and cell 8 is the Flash
    // window's handle as an integer. An eighth argument given by the script is therefore dropped.
    ScriptValue call[9];
    call[0] = value_int(8);
    for (int i = 1; i <= 7; ++i) call[i] = proc_arg(args, i);
    call[8] = value_int(int64_t(uintptr_t(flash)));
    // The callee and the cells live on the C++ stack, so they are rooted for as long as the call
    // may run a collection.
    TemporaryRoots roots(vm);
    roots.add(&callee);
    for (ScriptValue& cell : call) roots.add(&cell);
    if (vm_call_value(vm, nullptr, callee, 9, call)) *result = vm->result;
}

int Form_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                ScriptValue* args)
{
    const int member = class_member_index(cls, atom, M_COUNT);
    auto* form = static_cast<FormData*>(instance);
    // Also catches the negative index of an unknown name.
    if (member < kFirstMethod) return 0;
    *result = value_undefined();
    // Answered before the instance check, so it works for a value without FormData too.
    if (member == M_TO_STRING) {
        string_from_cstr(vm, result, "[object Form]");
        return 1;
    }
    if (!form) return 0;
    const int64_t count = proc_arg_count(args);
    // Null while the Form is not shown; the cases below then leave the result undefined and raise
    // no error.
    IShockwaveFlash* control = FormControl(form);
    switch (member) {
    case M_SHOW: ShowForm(vm, cls, form, args, result); break;
    case M_CLOSE: {
        std::optional<std::string> text;
        // Only a string replaces the return text; an argument of another type is treated like
        // none.
        if (count >= 1 && args[1].tag == TagString) text = host_text_to_ansi(vm, args[1]);
        CloseForm(form, text);
        break;
    }
    case M_GET_VARIABLE: GetVariable(vm, form, args, result); break;
    case M_SET_VARIABLE:
        if (control && count >= 2) FlashSetVariable(control, Wide(Units(vm, args[1])), Wide(Units(vm, args[2])));
        break;
    case M_TARGET_GOTO_FRAME:
        if (control && count >= 2) FlashTGotoFrame(control, Wide(Units(vm, args[1])), value_to_int32(vm, args[2]));
        break;
    case M_TARGET_GOTO_LABEL:
        if (control && count >= 2) FlashTGotoLabel(control, Wide(Units(vm, args[1])), Wide(Units(vm, args[2])));
        break;
    case M_TARGET_CALL_FRAME:
        if (control && count >= 2) FlashTCallFrame(control, Wide(Units(vm, args[1])), value_to_int32(vm, args[2]));
        break;
    case M_TARGET_CALL_LABEL:
        if (control && count >= 2) FlashTCallLabel(control, Wide(Units(vm, args[1])), Wide(Units(vm, args[2])));
        break;
    case M_SET_BASE:
        if (control && count >= 1)
            FlashSetBase(control, classlib::AnsiToWide(FolderBaseUrl(host_text_to_ansi(vm, args[1]))).c_str());
        break;
    case M_LOAD_MOVIE:
        if (control && count >= 2) FlashLoadMovie(control, value_to_int32(vm, args[1]), Wide(Units(vm, args[2])));
        break;
    case M_CREATE_CONTROL: CreateControl(vm, form, args, result); break;
    default: break;
    }
    return 1;
}

void Form_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    FormData* form = new (std::nothrow) FormData;
    if (!form) vm_raise_out_of_memory(vm);
    form->vm = vm;
    form->cls = cls;
    try {
        // Until the bind succeeds nothing else owns the instance, so it is deleted here before the
        // error travels on.
        class_bind(vm, result, cls, form);
    } catch (...) {
        delete form;
        throw;
    }
    // Available only after the bind, which puts the new host object into result.
    form->self = result->u.h;
}

// A shown Form is a root, so only the interpreter's end finalises one with
// a dialog: the dialog is detached (no onExit, no script) and taken down
// once the collection is over.
void Form_delete(ClassDescriptor*, void* instance)
{
    auto* form = static_cast<FormData*>(instance);
    if (!form) return;
    if (CFormDlg* dialog = form->dialog) {
        // Comes before the delete below, because the dialog outlives this call and must not keep a
        // pointer to the freed instance.
        dialog->DetachFromForm();
        dialog->CancelLater();
    }
    delete form;
}

void Form_mark(ClassDescriptor* cls, void* instance)
{
    auto* form = static_cast<FormData*>(instance);
    // The window value is stored in the dialog's own memory, where the collector would not find it
    // without this mark.
    if (form && form->dialog) heap_mark_value(cls->vm, form->dialog->windowValue());
}

}  // namespace

void Form_CallOnExit(FormData* form, const std::string& text)
{
    // Does nothing without a handler, or without the Form value that the handler gets as this.
    if (!form->on_exit.IsSet() || !form->self) return;
    ScriptVM* vm = form->vm;
    ScriptCallScope running;
    CallScriptHandler(vm, form->on_exit.Get(), [&](HandlerCall& call) {
        call.self = value_host(form->self);
        host_text_from_ansi(vm, call.Next(), text);
    });
}

void Form_ForgetDialog(FormData* form, CFormDlg* dialog)
{
    // A dialog that is no longer the Form's current one must not clear the pointer or root of its
    // successor.
    if (form->dialog != dialog) return;
    form->dialog = nullptr;
    if (form->shown) vm_root_remove(form->vm, form->shown);
    // Cleared so that the next show adds a new node; KeepShownForm skips a Form whose pointer is
    // still set.
    form->shown = nullptr;
}

void Form_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    // Interned in table order, which is what lets class_member_index give back values of the enum.
    class_intern_members(vm, cls, kMemberNames, M_COUNT);
    cls->construct = Form_construct;
    cls->method = Form_method;
    cls->property = Form_property;
    cls->destroy = Form_delete;
    cls->mark = Form_mark;
    // Bound last, when the class has its procedures in place.
    class_bind_global(vm, cls, "Form");
}
