// DragDrop (global "_DragDrop_"): text and files dropped onto the main
// movie, and the data a drag out of it offers.
#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/appservices/appservices_classes.h"
#include "objects/desktop/appservices/drop_target_win32.h"
#include "objects/desktop/host_frame_win32.h"
#include "objects/desktop/host_text.h"

namespace {

// The handler members stand together at the end, in the order of DropHandler, because
// DragDrop_property turns a member into a cell by subtraction.
enum Member {
    M_TO_STRING, M_ENABLE,
    M_ON_DRAG_ENTER_TEXT, M_ON_DRAG_ENTER_FILES, M_ON_DRAG_LEAVE, M_ON_DRAG_OVER_TEXT, M_ON_DRAG_OVER_FILES,
    M_ON_DROP_TEXT, M_ON_DROP_FILES, M_ON_DRAG_GET_DATA,
    M_COUNT
};
const char* const kMemberNames[M_COUNT] = {
    "toString", "enable",
    "onDragEnter_Text", "onDragEnter_Files", "onDragLeave", "onDragOver_Text", "onDragOver_Files",
    "onDropText", "onDropFiles", "onDragGetData"};
// This checks the number of handler members only; their order has to be kept by hand.
static_assert(M_COUNT - M_ON_DRAG_ENTER_TEXT == kDropHandlerCount, "one member per handler cell");

// The drop target outlives the interpreter, so its handlers are released while that interpreter
// can still be used.
void OnEnd(ScriptVM* vm) { ScriptDropTarget().handlers.Release(vm); }

int DragDrop_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    if (class_member_index(cls, atom, M_COUNT) != M_TO_STRING) return 0;
    host_text_from_ansi(vm, result, "[object DragDrop]");
    return 1;
}

void SetEnabled(bool enable)
{
    CScriptDropTarget& target = ScriptDropTarget();
    if (!enable) {
        target.Revoke();
        return;
    }
    // Without a Flash window nothing is registered and no error is raised; a script can read
    // enable back to see whether it took effect.
    if (HWND control = MainFlashHwnd()) target.Register(control);
}

int DragDrop_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, M_COUNT);
    // toString lies below M_ENABLE and is left to DragDrop_method.
    if (member < M_ENABLE) return 0;
    CScriptDropTarget& target = ScriptDropTarget();
    if (member == M_ENABLE) {
        if (set) SetEnabled(value_to_boolean(vm, *value) != 0);
        else *value = value_bool(target.registered());
        return 1;
    }
    // For example, onDragLeave is member 4 and M_ON_DRAG_ENTER_TEXT is 2, which gives cell 2,
    // kOnDragLeave.
    const int cell = member - M_ON_DRAG_ENTER_TEXT;
    if (set) target.handlers.Store(vm, cell, *value, true);
    else *value = target.handlers.Get(cell);
    return 1;
}

}  // namespace

void DragDrop_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = ServiceClass_Define(vm, "_DragDrop_", kMemberNames, M_COUNT, OnEnd);
    cls->method = DragDrop_method;
    cls->property = DragDrop_property;
    // The cells belong to the process-wide target, so they are reset for the interpreter now
    // registering; BeginMovieDrag and the drop callbacks take their interpreter from them.
    ScriptDropTarget().handlers.Reset(vm);
}
