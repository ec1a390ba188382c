/*
 * Binds a script function that hosts an ActiveX control in a child window and answers an object
 * for it. createControl_call works out class, rectangle and parent, create_host builds the
 * control, and class_bind hands the native host to the script instance. The instance then owns the
 * host until the script's destroy or the collector's delete procedure takes it down, both through
 * destroy_host; a null host means it is already gone.
 */
#include "objects/desktop/controls/create_control.h"

#include <windows.h>
#include <ole2.h>

#include <memory>
#include <new>
#include <string>

#include "control_host.h"
#include "deferred_work.h"
#include "engine/corelib/class_support.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/gc.h"
#include "engine/vm/string.h"
#include "objects/desktop/activex/activex.h"
#include "objects/desktop/host_frame_win32.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/controls/control_property_bag_win32.h"
#include "objects/desktop/window/window_object.h"

namespace {

constexpr UINT kControlId = 0xFFFF;

// Instance data of an ActiveXControl, in interpreter memory.
struct ActiveXControlData {
    // The collector learns of these two values through ActiveXControl_Mark, so a further script
    // value added here needs marking there too.
    ScriptValue activex;
    ScriptValue window;
    classlib::ControlHost* host;  // the control with its site; owned
};

// The order must match kMemberNames, since the index class_member_index answers is compared with
// these constants.
enum Member { Activex, WindowMember, Destroy, ToString, kMemberCount };
const char* const kMemberNames[kMemberCount] = {"activex", "window", "destroy", "toString"};

std::wstring wide_of(const ScriptValue& text)
{
    std::u16string units = host_text_units(text);
    return std::wstring(units.begin(), units.end());
}

bool resolve_class_id(const std::wstring& name, CLSID* clsid)
{
    // The text is tried as a ProgID first and then as a class id in braces.
    return SUCCEEDED(CLSIDFromProgID(name.c_str(), clsid)) ||
           SUCCEEDED(CLSIDFromString(const_cast<wchar_t*>(name.c_str()), clsid));
}

int32_t integer_or(const ScriptValue* args, int64_t k, int32_t fallback)
{
    ScriptValue value = proc_arg(args, k);
    // Only an integer tag counts: a number written as a string is not converted and gives the
    // fallback.
    return value.tag == TagInteger ? int32_t(value.u.i) : fallback;
}

// Takes the control down and closes its window.
void destroy_host(classlib::ControlHost* host)
{
    if (!host) return;
    // The handle is fetched before Destroy, after which the host may no longer know it. Destroy
    // may also have closed the window already, hence the IsWindow test.
    HWND window = host->window();
    host->Destroy();
    if (window && IsWindow(window)) DestroyWindow(window);
    delete host;
}

// Creates the control; null when it cannot be had or has no IDispatch
// (which comes back with one reference in *dispatch).
classlib::ControlHost* create_host(const CLSID& clsid, const RECT& rect, HWND parent, const ScriptValue& properties,
                           const ScriptValue& licence, IDispatch** dispatch)
{
    std::unique_ptr<classlib::ControlHost> host(new classlib::ControlHost);
    classlib::ControlPlacement place;
    place.container = parent;
    place.rect = rect;
    place.id = kControlId;
    classlib::ControlCreateOptions options;
    CControlPropertyBag* bag = nullptr;
    // Without a properties string the bag stays null and the control is created with no initial
    // properties.
    if (properties.tag == TagString) bag = new CControlPropertyBag(host_text_units(properties));
    options.properties = bag;
    std::wstring licence_text = licence.tag == TagString ? wide_of(licence) : std::wstring();
    if (licence.tag == TagString) options.licence = SysAllocStringLen(licence_text.data(), UINT(licence_text.size()));
    HRESULT hr = host->CreateByClassId(clsid, place, options);
    // Gives up the creator's reference; a control that keeps the bag holds a reference of its own
    // under COM rules.
    if (bag) bag->Release();
    if (options.licence) SysFreeString(options.licence);
    if (SUCCEEDED(hr)) hr = host->Query(IID_IDispatch, reinterpret_cast<void**>(dispatch));
    // A control that was created but has no IDispatch is taken down again here, window included.
    if (FAILED(hr) || !*dispatch) {
        destroy_host(host.release());
        return nullptr;
    }
    // SW_SHOWNA shows the window without activating it, so the active window stays as it was.
    if (HWND window = host->window()) ShowWindow(window, SW_SHOWNA);
    return host.release();
}

ActiveXControlData* data_of(void* instance) { return static_cast<ActiveXControlData*>(instance); }

// createControl(control, left, top, right, bottom, properties, licenceKey, parent)
void createControl_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    *result = value_null();
    ScriptValue control = proc_arg(args, 1);
    ClassDescriptor* cls = class_registered(vm, "ActiveXControl");
    // This and the later early returns leave the null set at the top as the script's answer.
    if (control.tag != TagString || !cls) return;
    CLSID clsid;
    if (!resolve_class_id(wide_of(control), &clsid)) return;
    // These are edges, not sizes: 10, 10, 110, 60 makes a control 100 wide and 50 high. With no
    // numbers given, it is 50 by 50 at the corner.
    RECT rect = {integer_or(args, 2, 0), integer_or(args, 3, 0), integer_or(args, 4, 50), integer_or(args, 5, 50)};
    HWND parent = nullptr;
    ScriptValue parent_value = proc_arg(args, 8);
    // A parent that is not an integer or names no live window is replaced by the movie's window
    // instead of failing the call.
    if (parent_value.tag == TagInteger && IsWindow(reinterpret_cast<HWND>(intptr_t(parent_value.u.i))))
        parent = reinterpret_cast<HWND>(intptr_t(parent_value.u.i));
    else
        parent = MainFlashHwnd();
    if (!parent) return;  // a child control needs a window to live in

    IDispatch* dispatch = nullptr;
    classlib::ControlHost* host = nullptr;
    with_native_memory(vm, [&] {
        host = create_host(clsid, rect, parent, proc_arg(args, 6), proc_arg(args, 7), &dispatch);
    });
    if (!host) return;

    ActiveXControlData* data = static_cast<ActiveXControlData*>(vm_malloc(vm, sizeof(ActiveXControlData)));
    // No instance owns the host or the dispatch reference yet, so both are given back before the
    // error is raised.
    if (!data) {
        dispatch->Release();
        destroy_host(host);
        vm_raise_out_of_memory(vm);
    }
    // Both values have to be valid before class_bind, because a collection after it may run
    // ActiveXControl_Mark over them.
    data->activex = value_null();
    data->window = value_null();
    data->host = host;
    // From here the values are the instance's: binding it first makes its
    // delete procedure free everything, whatever fails after.
    TemporaryRoots roots(vm);
    roots.add(result);
    try {
        class_bind(vm, result, cls, data);
    } catch (...) {
        // When binding fails no instance will free these, so they are released by hand and the
        // error is passed on.
        dispatch->Release();
        destroy_host(host);
        vm_free(data);
        throw;
    }
    // The wrappers are made in rooted locals, so a collection while they are being built cannot
    // free them before they reach data.
    ScriptValue window = value_null(), activex = value_null();
    roots.add(&window);
    roots.add(&activex);
    WrapDispatch(vm, dispatch, &activex);  // takes the reference over
    data->activex = activex;
    Window_Wrap(vm, &window, host->window());
    data->window = window;
}

int ActiveXControl_Method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                          ScriptValue*)
{
    switch (class_member_index(cls, atom, kMemberCount)) {
    case Destroy:
        if (ActiveXControlData* data = data_of(instance)) {
            // Clearing the values makes later reads of activex and window answer undefined. The
            // null host turns a second destroy into a no-op and leaves nothing for
            // ActiveXControl_Delete to take down.
            data->activex = value_null();
            data->window = value_null();
            destroy_host(data->host);
            data->host = nullptr;
        }
        *result = value_undefined();
        return 1;
    case ToString: string_from_cstr(vm, result, "[object ActiveXControl]"); return 1;
    default: return 0;
    }
}

int ActiveXControl_Property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                            ScriptValue* value)
{
    int member = class_member_index(cls, atom, kMemberCount);
    if (member != Activex && member != WindowMember) return 0;
    ActiveXControlData* data = data_of(instance);
    if (set) return 1;  // read-only
    *value = value_undefined();
    if (!data) return 1;
    // The checks on both values turn the nulls left by destroy into undefined for the script.
    if (member == Activex && ActiveXObject_DataOf(vm, data->activex)) *value = data->activex;
    if (member == WindowMember && data->window.tag == TagHostObject &&
        value_is_instance_of(data->window, vm, "Window"))
        *value = data->window;
    return 1;
}

// Taking the control down sends its window messages, so it waits until
// the collection is over.
void ActiveXControl_Delete(ClassDescriptor*, void* instance)
{
    ActiveXControlData* data = data_of(instance);
    if (!data) return;
    // The deferred work captures the host pointer itself, not data, which is freed on the next
    // line.
    if (classlib::ControlHost* host = data->host) classlib::DoLater([host] { destroy_host(host); });
    vm_free(data);
}

void ActiveXControl_Mark(ClassDescriptor* cls, void* instance)
{
    ActiveXControlData* data = data_of(instance);
    if (!data) return;
    // The null values present before creation is complete and after destroy are skipped.
    if (data->activex.tag == TagHostObject) heap_mark_value(cls->vm, data->activex);
    if (data->window.tag == TagHostObject) heap_mark_value(cls->vm, data->window);
}

}  // namespace

void createControl_Register(ScriptVM* vm)
{
    ClassDescriptor* function = class_define(vm);
    function->call = createControl_call;
    // createControl looks ActiveXControl up by name at call time, so it can be bound before that
    // class exists, but the two names must agree.
    class_bind_global(vm, function, "createControl");

    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, kMemberCount);
    cls->method = ActiveXControl_Method;
    cls->property = ActiveXControl_Property;
    cls->destroy = ActiveXControl_Delete;
    cls->mark = ActiveXControl_Mark;
    class_bind_global(vm, cls, "ActiveXControl");
}
