// DesktopToy: a class without instance data over process-wide state: the
// sprite names, the movement (a thread timer of 10 ms) and onStop, which is
// called in the interpreter the class was last registered in.
#include "objects/desktop/toy/desktop_toy_class.h"

#include <windows.h>
#include <mmsystem.h>

#include <string>

#include "engine/corelib/class_support.h"
#include "callback_guard.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/script_call_scope.h"
#include "objects/desktop/script_handler.h"
#include "objects/desktop/script_hooks_win32.h"
#include "objects/desktop/toy/toy_motion.h"

namespace {

// The order carries meaning. kMemberNames lists the names in the same order, Register interns the
// atoms by it, and DesktopToy_property takes everything from M_FOLLOW_CURSOR up to
// M_SPRITE_INFO_FRAME as a property.
enum Member { M_ACT, M_STOP, M_FOLLOW_CURSOR, M_ON_STOP, M_SPRITE_BOUNDS, M_SPRITE_INFO_FRAME, M_TO_STRING, M_COUNT };
const char* const kMemberNames[M_COUNT] = {"act",          "stop",          "followCursor", "onStop",
                                           "spriteBounds", "spriteInfoFrame", "toString"};

enum Mode { kStopped = 0, kFollowing = 1, kFlying = 2 };
constexpr UINT kTickPeriodMs = 10;

// One movement at most runs in the process. A nonzero timer marks it as running, mode says which
// kind it is, and body matters only while flying.
struct ToyState {
    std::string sprite_bounds;
    std::string sprite_info_frame;
    int mode = kStopped;
    UINT_PTR timer = 0;
    ToyBody body;
    ScriptVM* vm = nullptr;          // the registering interpreter
    ClassDescriptor* cls = nullptr;  // its DesktopToy class, `this` of onStop
    HandlerCell on_stop;             // a function of vm
};
ToyState& Toy()
{
    static ToyState state;
    return state;
}

RECT MainWindowRect()
{
    // Without a main window the rectangle stays all zero, so onStop then reports 0,0 and a throw
    // starts from 0,0.
    RECT rect = {0, 0, 0, 0};
    if (HWND main = GetMainHwnd()) GetWindowRect(main, &rect);
    return rect;
}

// Kills the timer and tells the script where the window stopped; runs (and
// calls onStop) also when nothing was moving.
void StopToy()
{
    ToyState& s = Toy();
    // The timer and mode are cleared before the handler runs. The handler may therefore read
    // followCursor as false or start a new movement, and nothing after the call overwrites what it
    // set.
    if (s.timer) KillTimer(nullptr, s.timer);
    s.timer = 0;
    s.mode = kStopped;
    if (!s.vm || !s.on_stop.IsSet()) return;
    ScriptVM* vm = s.vm;
    ClassDescriptor* cls = s.cls;
    const RECT rect = MainWindowRect();
    ScriptCallScope running;
    CallScriptHandler(vm, s.on_stop.Get(), [&](HandlerCall& call) {
        class_object_of(vm, cls, "DesktopToy", &call.self);
        call.Add(value_int(rect.left));
        call.Add(value_int(rect.top));
    });
}

// One step of the movement, run from the thread's message loop: following creeps by a pixel,
// flying advances the body by the time that really passed.
void CALLBACK ToyTick(HWND, UINT, UINT_PTR id, DWORD)
{
    classlib::GuardCallback("ToyTick", [&] {
        ToyState& s = Toy();
        // KillTimer leaves WM_TIMER messages that are already queued, so a tick of an earlier
        // timer can still arrive. Without this test it would push the new movement a step too far.
        if (id != s.timer) {  // not the running movement's timer
            KillTimer(nullptr, id);
            return;
        }
        if (s.mode == kStopped) {
            StopToy();
            return;
        }
        HWND main = GetMainHwnd();
        RECT rect = MainWindowRect(), work = {0, 0, 0, 0};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const int width = rect.right - rect.left, height = rect.bottom - rect.top;
        const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW;
        if (s.mode == kFollowing) {
            POINT cursor = {0, 0};
            GetCursorPos(&cursor);
            ToyPoint at = ToyFollowStep(rect.left, rect.top, width, height, cursor.x, cursor.y, work.right, work.bottom);
            if (main) SetWindowPos(main, nullptr, at.x, at.y, 0, 0, flags);
            return;
        }
        // The clock the throw was stamped with: the tick's own time argument
        // comes from another clock, and a step back would look like 49 days.
        const bool goes_on =
            ToyStep(s.body, ToyCentreBounds(width, height, work.left, work.top, work.right, work.bottom), timeGetTime());
        ToyPoint at = ToyWindowCorner(s.body, width, height);
        if (main) SetWindowPos(main, nullptr, at.x, at.y, 0, 0, flags);
        // The window is put at its last position first, because StopToy reads the window's
        // rectangle to tell onStop where the movement ended.
        if (!goes_on) StopToy();
    });
}

// Starts a movement in the given mode. One that is still running is ended through StopToy first,
// so its onStop is called: turning followCursor on during a flight reports the end of that flight.
void StartToy(int mode)
{
    ToyState& s = Toy();
    if (s.timer) {
        StopToy();
        if (s.timer) return;  // onStop started a movement of its own: that one runs
    }
    s.mode = mode;
    s.timer = SetTimer(nullptr, 0, kTickPeriodMs, ToyTick);
    // When no timer could be had the mode goes back, so followCursor does not read true for a
    // movement that gets no ticks.
    if (!s.timer) s.mode = kStopped;
}

// Throws the window: speed, direction, acceleration, its direction, loss and an optional bounce
// flag. Arguments count from args[1]. A call with too few, a non-integer among the first five or a
// loss outside 0 to 100 is ignored without stopping a running movement.
void Act(ScriptVM* vm, ScriptValue* args)
{
    if (proc_arg_count(args) < 5) return;
    for (int i = 1; i <= 5; ++i)
        if (args[i].tag != TagInteger) return;
    if (!ToyLossAccepted(args[5].u.i)) return;
    const bool bounce = proc_arg_count(args) >= 6 && value_to_boolean(vm, args[6]);
    const RECT rect = MainWindowRect();
    // The body is the window's centre: edges at 100 and 300 give x = 200. The stamp must come from
    // timeGetTime, the clock ToyTick steps with.
    Toy().body = ToyThrow((rect.left + rect.right) * 0.5, (rect.top + rect.bottom) * 0.5, args[1].u.i, args[2].u.i,
                          args[3].u.i, args[4].u.i, args[5].u.i, bounce, timeGetTime());
    StartToy(kFlying);
}

int DesktopToy_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result,
                      ScriptValue* args)
{
    const int member = class_member_index(cls, atom, M_COUNT);
    // The properties share the atom table with the methods; they are turned away here and answered
    // by DesktopToy_property.
    if (member != M_ACT && member != M_STOP && member != M_TO_STRING) return 0;
    *result = value_undefined();
    switch (member) {
    case M_ACT: Act(vm, args); break;
    case M_STOP: StopToy(); break;
    default: string_from_cstr(vm, result, "[object DesktopToy]"); break;
    }
    return 1;
}

void StoreHandler(ScriptVM* vm, const ScriptValue& value)
{
    ToyState& s = Toy();
    // The cell holds a function of the registering interpreter, so another interpreter cannot
    // replace it. A value that is no function leaves the old handler in place.
    if (value.tag != TagFunction || s.vm != vm) return;
    s.on_stop.Set(vm, value);
}

int DesktopToy_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    const int member = class_member_index(cls, atom, M_COUNT);
    // Also turns away a negative index, so the switches below see nothing but the four properties.
    if (member < M_FOLLOW_CURSOR || member == M_TO_STRING) return 0;
    ToyState& s = Toy();
    if (set) {
        switch (member) {
        case M_FOLLOW_CURSOR:
            // Writing false goes through StopToy whatever the mode is, so it also ends a flight,
            // and it calls onStop even when nothing was moving.
            if (value_to_boolean(vm, *value)) StartToy(kFollowing);
            else StopToy();
            break;
        case M_ON_STOP: StoreHandler(vm, *value); break;
        case M_SPRITE_BOUNDS:
            if (value->tag == TagString) s.sprite_bounds = host_text_to_ansi(vm, *value);
            break;
        case M_SPRITE_INFO_FRAME:
            if (value->tag == TagString) s.sprite_info_frame = host_text_to_ansi(vm, *value);
            break;
        default: break;
        }
        return 1;
    }
    switch (member) {
    case M_FOLLOW_CURSOR: *value = value_bool(s.mode == kFollowing); break;
    // Another interpreter reads undefined, because the stored function belongs to the one that
    // registered last.
    case M_ON_STOP:
        *value = s.vm == vm ? s.on_stop.Get() : value_undefined();
        break;
    case M_SPRITE_BOUNDS: host_text_from_ansi(vm, value, s.sprite_bounds); break;
    case M_SPRITE_INFO_FRAME: host_text_from_ansi(vm, value, s.sprite_info_frame); break;
    default: break;
    }
    return 1;
}

// Calling the class and constructing it both answer the class object itself, so new DesktopToy()
// == DesktopToy holds.
void DesktopToy_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue*)
{
    class_object_of(vm, cls, "DesktopToy", result);
}
void DesktopToy_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    class_object_of(vm, cls, "DesktopToy", result);
}

struct ToyClassData {
    uint32_t atoms[M_COUNT];  // first: class_member_index reads them
    ScriptVM* vm;
};

// The registering interpreter ends: its handler, the movement and the
// sprite names go with it.
void ToyClassData_Free(void* block)
{
    auto* data = static_cast<ToyClassData*>(block);
    ToyState& s = Toy();
    // Only the interpreter that registered last owns the shared state. When an earlier one ends,
    // its block is freed and the movement and handler of the later one stay.
    if (s.vm == data->vm) {
        if (s.timer) KillTimer(nullptr, s.timer);
        // No onStop is called here, unlike in StopToy: the interpreter that would run it is
        // ending.
        s.timer = 0;
        s.mode = kStopped;
        s.on_stop.Clear();
        s.sprite_bounds.clear();
        s.sprite_info_frame.clear();
        s.vm = nullptr;
        s.cls = nullptr;
    }
    vm_free(data);
}

}  // namespace

void DesktopToy_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    auto* data = static_cast<ToyClassData*>(vm_calloc(vm, 1, sizeof(ToyClassData)));
    data->vm = vm;
    cls->class_data = data;
    // The descriptor's class data goes through this function, which reads data->vm to tell whether
    // the shared state is this interpreter's.
    cls->free_class_data = ToyClassData_Free;
    for (int i = 0; i < M_COUNT; ++i) data->atoms[i] = atom_intern(vm, kMemberNames[i]);
    cls->call = DesktopToy_call;
    cls->construct = DesktopToy_construct;
    cls->method = DesktopToy_method;
    cls->property = DesktopToy_property;

    // Registering again starts over: the handler cell belongs to this interpreter now.
    Toy().on_stop.Clear();
    Toy().vm = vm;
    Toy().cls = cls;
    class_bind_global(vm, cls, "DesktopToy");
}

// --- The shell's hooks ------------------------------------------------------

std::string DesktopToySpritePath() { return Toy().sprite_bounds; }
std::string DesktopToySpriteInfoFrame() { return Toy().sprite_info_frame; }
