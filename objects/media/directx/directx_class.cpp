// DirectX is a static class whose class data holds its member atoms and the
// display state; Joystick instances own their acquired device and handlers.
#include "objects/media/directx/directx_class.h"

#include <new>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/convert.h"
#include "engine/vm/gc.h"
#include "engine/vm/object.h"
#include "engine/vm/string.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/script_handler.h"
#include "objects/media/directx/directx_system.h"
#include "objects/media/directx/joystick_rules.h"

namespace {

DirectXSystem* g_system_override = nullptr;
// The choice is made at each call, so a replaced system serves later requests while displays and
// devices already created stay in use.
DirectXSystem& directx_system() { return g_system_override ? *g_system_override : SystemDirectX(); }

// ---- DirectX ----

enum DirectXMember { D_SET_DISPLAY_MODE, D_RESTORE, D_CAN_SET_DISPLAY_MODE, D_JOYSTICKS, D_ACQUIRE_JOYSTICK,
                     D_COUNT };
// In the order of DirectXMember: the registered atoms are matched by position, so both lists must
// change together.
const char* const kDirectXMembers[D_COUNT] = {"setDisplayMode", "restore", "canSetDisplayMode", "joysticks",
                                              "acquireJoystick"};

// Lives as the class data of DirectX, so one display and one mode state serve all scripts of that
// class. The display stays null until the first setDisplayMode that gets valid arguments.
struct DirectXData {
    uint32_t atoms[D_COUNT];
    std::unique_ptr<DisplayDriver> display;
    // True while exclusive use is not taken; it decides whether the next setDisplayMode must take
    // it.
    bool restored = true;
};

// Gives the enum position of the atom, or -1, which matches no case in the callers and so counts
// as an unknown member.
int directx_member(ClassDescriptor* cls, uint32_t atom)
{
    const DirectXData* data = (const DirectXData*)cls->class_data;
    for (int i = 0; i < D_COUNT; ++i)
        if (data->atoms[i] == atom) return i;
    return -1;
}

// The cast back to the real type is needed for the destructor to run and release the display.
void free_directx_data(void* data) { delete (DirectXData*)data; }

// Takes exactly typed arguments: three integers, with no conversion from strings or other numbers.
// Any failure gives false, and a failed attempt can be repeated.
bool set_display_mode(DirectXData* data, ScriptValue* args)
{
    if (proc_arg_count(args) < 3) return false;
    for (int i = 1; i <= 3; ++i)
        if (args[i].tag != TagInteger) return false;
    if (!data->display) data->display = directx_system().create_display();
    if (!data->display) return false;
    // Exclusive use is taken once and kept across mode changes. The flag falls before set_mode
    // runs, so if the mode is refused a second try does not take exclusive use again.
    if (data->restored) {
        if (!data->display->take_exclusive()) return false;
        data->restored = false;
    }
    return data->display->set_mode((uint32_t)args[1].u.i, (uint32_t)args[2].u.i, (uint32_t)args[3].u.i);
}

bool restore_display(DirectXData* data)
{
    // No display was ever created, so there is nothing to undo and the script gets true.
    if (!data->display) return true;
    // On failure `restored` is left as it was, so a later setDisplayMode does not assume that
    // exclusive use was given up.
    if (!data->display->set_normal()) return false;
    data->display->restore_mode();
    data->restored = true;
    return true;
}

// Declared ahead because DirectX.acquireJoystick shares it with the Joystick constructor, whose
// data type comes further down.
void acquire_joystick(ScriptVM* vm, const ScriptValue& text, ScriptValue* result);

void put_text(ScriptVM* vm, ScriptObject* object, const char* name, const std::string& text)
{
    ScriptValue value;
    host_text_from_ansi(vm, &value, text);
    // The text is rooted before the name is interned and the property added, as a collection there
    // could free it. The object itself must already be held by the caller.
    TemporaryRoots roots(vm);
    roots.add(&value);
    object_put_property(vm, object, atom_intern(vm, name), value);
}

// Each read of `joysticks` asks the system again and builds a new array, so a script sees devices
// as they are at that moment. No devices give an empty array.
void joystick_list(ScriptVM* vm, ScriptValue* result)
{
    std::vector<JoystickInstance> joysticks;
    with_native_memory(vm, [&] { joysticks = directx_system().joysticks(); });
    array_new(result, vm, (uint32_t)joysticks.size());
    TemporaryRoots roots(vm);
    roots.add(result);
    for (size_t i = 0; i < joysticks.size(); ++i) {
        ScriptValue entry = value_object(object_new(vm));
        roots.add(&entry);
        put_text(vm, entry.u.o, "name", joysticks[i].name);
        put_text(vm, entry.u.o, "guid", GuidText(joysticks[i].guid));
        array_set_element(vm, *result, entry, i);
    }
}

int DirectX_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result,
                   ScriptValue* args)
{
    // Answered before the member lookup, because toString is not among the interned DirectX
    // members.
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object DirectX]");
        return 1;
    }
    DirectXData* data = (DirectXData*)cls->class_data;
    switch (directx_member(cls, atom)) {
    case D_SET_DISPLAY_MODE: *result = value_bool(set_display_mode(data, args)); return 1;
    case D_RESTORE: *result = value_bool(restore_display(data)); return 1;
    // Without a kept display one is created just for the test and dropped at once; neither
    // exclusive use nor a mode change is tried. The arguments play no part in the answer.
    case D_CAN_SET_DISPLAY_MODE:
        *result = value_bool(data->display || directx_system().create_display() != nullptr);
        return 1;
    case D_ACQUIRE_JOYSTICK: acquire_joystick(vm, proc_arg(args, 1), result); return 1;
    default: return 0;
    }
}

// `joysticks` is read-only: writes are taken and dropped.
int DirectX_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    // The other names are methods and are left to DirectX_method.
    if (directx_member(cls, atom) != D_JOYSTICKS) return 0;
    if (!set) joystick_list(vm, value);
    return 1;
}

// ---- Joystick ----

enum JoystickMember {
    // The order is shared with kJoystickMembers. J_POV0 to J_POV3 must also stay adjacent, as
    // read_member subtracts J_POV0 to get the array index.
    J_READ, J_BUTTONS, J_ON_LEFT, J_ON_RIGHT, J_ON_UP, J_ON_DOWN, J_ON_PRESS, J_X, J_Y, J_Z, J_RX, J_RY, J_RZ,
    J_UAXIS, J_VAXIS, J_POV0, J_POV1, J_POV2, J_POV3, J_BUTTON_STATE, J_RANGE, J_DEADZONE, J_COUNT
};
const char* const kJoystickMembers[J_COUNT] = {
    "read", "buttons", "onLeft", "onRight", "onUp", "onDown", "onPress", "x", "y", "z", "rx", "ry", "rz",
    "uaxis", "vaxis", "pov0", "pov1", "pov2", "pov3", "buttonState", "range", "deadzone"};

// Unlisted values read this dead zone around the centre.
const int32_t kDefaultDeadZone = 2000;

// One per Joystick value, owned by it and freed in Joystick_delete. The state is all zero until
// the first successful read().
struct JoystickData {
    std::unique_ptr<JoystickDevice> device;
    JoystickState state = {};
    HandlerCell handlers[kJoystickEventCount];  // held while the Joystick lives
};

// Maps a handler property to its cell, or -1 for other members. Spelling the pairs out keeps the
// cell numbering independent of the property order.
int handler_index(int member)
{
    switch (member) {
    case J_ON_LEFT: return kJoystickLeft;
    case J_ON_UP: return kJoystickUp;
    case J_ON_RIGHT: return kJoystickRight;
    case J_ON_DOWN: return kJoystickDown;
    case J_ON_PRESS: return kJoystickPress;
    default: return -1;
    }
}

void acquire_joystick(ScriptVM* vm, const ScriptValue& text, ScriptValue* result)
{
    *result = value_null();
    // Looked up by its registered name, as the DirectX method that also comes here has only its
    // own class at hand. The result is already null, so each early return leaves null for the
    // script.
    ClassDescriptor* cls = class_registered(vm, "Joystick");
    GuidBytes guid;
    if (!cls || text.tag != TagString || !ParseGuidText(std::u16string(text.u.s->text, text.u.s->length), &guid))
        return;
    std::unique_ptr<JoystickData> data;
    with_native_memory(vm, [&] {
        std::unique_ptr<JoystickDevice> device = directx_system().acquire_joystick(guid);
        // Leaves only the lambda; `data` stays empty and the check after it ends the function.
        if (!device) return;
        data.reset(new JoystickData());
        data->device = std::move(device);
    });
    if (!data) return;
    // The unique_ptr keeps ownership until the value is bound; only then is it released, and from
    // there the class's destroy function frees the data.
    class_bind(vm, result, cls, data.get());
    data.release();
}

// Calling Joystick with or without `new` does the same, and a device that cannot be acquired gives
// null instead of an object.
void Joystick_new(ScriptVM* vm, ClassDescriptor*, ScriptValue* args, ScriptValue* result)
{
    acquire_joystick(vm, proc_arg(args, 1), result);
}

void Joystick_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    acquire_joystick(vm, proc_arg(args, 1), result);
}

// Frees the device and the handler cells along with the state.
void Joystick_delete(ClassDescriptor*, void* instance) { delete (JoystickData*)instance; }

// Polls the device and fires the events its state calls for; a lost device
// is acquired again and fires nothing this time.
void read_joystick(ScriptVM* vm, JoystickData* data)
{
    // Read into a local, so a failed poll keeps the values of the last good one for the
    // properties.
    JoystickState state;
    JoystickRead answer = data->device->read_state(&state);
    if (answer == JoystickRead::InputLost) data->device->reacquire();
    if (answer != JoystickRead::Ok) return;
    // Stored before any handler runs, so a handler that reads x or buttonState sees the state that
    // caused its event.
    data->state = state;
    int32_t minimum, maximum, dead_zone;
    // A device that reports no range is taken to be centred on 0.
    int64_t centre = data->device->range(&minimum, &maximum) ? JoystickCentre(minimum, maximum) : 0;
    if (!data->device->deadzone(&dead_zone)) dead_zone = kDefaultDeadZone;

    // The whole list is worked out before the first handler runs, so a handler that calls read()
    // itself cannot alter the events still to be fired here.
    std::vector<JoystickEvent> events;
    with_native_memory(vm, [&] { events = JoystickEventsOf(state, centre, dead_zone); });
    for (const JoystickEvent& event : events) {
        // The cell is read anew for each event: a handler replaced by an earlier one in the same
        // poll is already the new function.
        CallScriptHandler(vm, data->handlers[event.handler].Get(), [&](HandlerCall& call) {
            // Only onPress gets an argument, the button's number; the direction handlers are
            // called with none.
            if (event.handler == kJoystickPress) call.Add(value_int(event.button));
        });
    }
}

int Joystick_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                    ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Joystick]");
        return 1;
    }
    JoystickData* data = (JoystickData*)instance;
    // toString works without instance data, but everything below needs the device or its state.
    if (!data) return 0;
    switch (class_member_index(cls, atom, J_COUNT)) {
    case J_READ: read_joystick(vm, data); return 1;
    case J_BUTTON_STATE: {
        ScriptValue index = proc_arg(args, 1);
        // The tag and bounds are tested before the array is indexed, so 32, -1 or the string "1"
        // give false. The high bit of a button byte marks it as down: 0x80 is pressed, 0x00 is
        // not. The answer comes from the last read(), not from the device.
        bool pressed = index.tag == TagInteger && index.u.i >= 0 && index.u.i < 32 &&
                       (data->state.buttons[index.u.i] & 0x80);
        *result = value_bool(pressed);
        return 1;
    }
    default: return 0;
    }
}

void button_names(ScriptVM* vm, JoystickDevice* device, ScriptValue* result)
{
    std::vector<std::string> names;
    with_native_memory(vm, [&] {
        std::string name;
        // Ends at the first index the device has no name for, so array positions equal button
        // numbers without gaps.
        for (uint32_t i = 0; i < 31 && device->button_name(i, &name); ++i) names.push_back(name);
    });
    array_new(result, vm, (uint32_t)names.size());
    TemporaryRoots roots(vm);
    // The array is rooted throughout the loop, as every new name string could start a collection.
    roots.add(result);
    for (size_t i = 0; i < names.size(); ++i) {
        ScriptValue name;
        host_text_from_ansi(vm, &name, names[i]);
        roots.add(&name);
        array_set_element(vm, *result, name, i);
    }
}

void read_range(ScriptVM* vm, JoystickDevice* device, ScriptValue* result)
{
    int32_t minimum, maximum;
    // No range reported gives null, so scripts must test the value before reading xMin or xMax.
    if (!device->range(&minimum, &maximum)) {
        *result = value_null();
        return;
    }
    *result = value_object(object_new(vm));
    TemporaryRoots roots(vm);
    // Rooted before the names are interned, since the new object is not yet reachable from any
    // script variable.
    roots.add(result);
    object_put_property(vm, result->u.o, atom_intern(vm, "xMin"), value_int(minimum));
    object_put_property(vm, result->u.o, atom_intern(vm, "xMax"), value_int(maximum));
}

void read_member(ScriptVM* vm, JoystickData* data, int member, ScriptValue* value)
{
    // Axes, sliders and hats come from the state saved by read() and do not poll. Buttons, range
    // and dead zone are asked of the device at each access.
    const JoystickState& s = data->state;
    switch (member) {
    case J_X: *value = value_int(s.x); break;
    case J_Y: *value = value_int(s.y); break;
    case J_Z: *value = value_int(s.z); break;
    case J_RX: *value = value_int(s.rx); break;
    case J_RY: *value = value_int(s.ry); break;
    case J_RZ: *value = value_int(s.rz); break;
    case J_UAXIS: *value = value_int(s.sliders[0]); break;
    case J_VAXIS: *value = value_int(s.sliders[1]); break;
    // pov2, for example, gives J_POV2 - J_POV0 = 2 and so reads s.pov[2].
    case J_POV0: case J_POV1: case J_POV2: case J_POV3: *value = value_int(s.pov[member - J_POV0]); break;
    case J_BUTTONS: button_names(vm, data->device.get(), value); break;
    case J_RANGE: read_range(vm, data->device.get(), value); break;
    case J_DEADZONE: {
        // A device without a dead zone reads as undefined here, while read_joystick goes on with
        // kDefaultDeadZone.
        int32_t dead_zone;
        *value = data->device->deadzone(&dead_zone) ? value_int(dead_zone) : value_undefined();
        break;
    }
    default: *value = value_undefined(); break;
    }
}

// The state members are read-only (writes are taken and dropped); the
// handler members keep functions only.
int Joystick_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                      ScriptValue* value)
{
    JoystickData* data = (JoystickData*)instance;
    int member = class_member_index(cls, atom, J_COUNT);
    // `read` and `buttonState` are methods, so they are refused here and left to Joystick_method.
    if (!data || member < 0 || member == J_READ || member == J_BUTTON_STATE) return 0;
    int handler = handler_index(member);
    // Assigning something other than a function, null included, is accepted but leaves the earlier
    // handler in place.
    if (handler >= 0) {
        if (!set) *value = data->handlers[handler].Get();
        else if (value->tag == TagFunction) data->handlers[handler].Set(vm, *value);
        return 1;
    }
    if (!set) read_member(vm, data, member, value);
    return 1;
}

}  // namespace

void DirectX_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    DirectXData* data = new (std::nothrow) DirectXData();
    if (!data) vm_raise_out_of_memory(vm);
    // The data and its free function are attached before the atoms are interned, so the class
    // already owns the data if interning raises an error.
    cls->class_data = data;
    cls->free_class_data = free_directx_data;
    for (int i = 0; i < D_COUNT; ++i) data->atoms[i] = atom_intern(vm, kDirectXMembers[i]);
    cls->call = HostObject_CallEmpty;
    cls->construct = HostObject_NewEmpty;
    cls->method = DirectX_method;
    cls->property = DirectX_property;
    class_bind_global(vm, cls, "DirectX");

    ClassDescriptor* joystick = class_define(vm);
    // Fills the atoms that class_member_index later matches, so the count and order must be those
    // of JoystickMember.
    class_intern_members(vm, joystick, kJoystickMembers, J_COUNT);
    joystick->call = Joystick_call;
    joystick->construct = Joystick_new;
    joystick->method = Joystick_method;
    joystick->property = Joystick_property;
    joystick->destroy = Joystick_delete;
    // acquire_joystick finds the class under this same name; a change here alone would make every
    // acquisition give null.
    class_bind_global(vm, joystick, "Joystick");
}

// The pointer is kept but not owned, so the system must outlive its use here; null goes back to
// SystemDirectX().
void SetDirectXSystem(DirectXSystem* system) { g_system_override = system; }
