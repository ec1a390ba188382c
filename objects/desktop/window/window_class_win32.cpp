// The class Window: the members over real windows, Window_Wrap and the
// subclass procedure that turns window messages into script events.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "callback_guard.h"
#include "center_window.h"
#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/object.h"
#include "objects/desktop/flashplayer/flash_player_host.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/window/window_object.h"
#include "objects/desktop/window/window_rules.h"
#include "player/shell/small_dialogs.h"
#include "player/shell/window_options.h"

namespace {

// Lets scripts read, change and watch native windows through Window values. Window_Wrap keeps one
// record for a live window handle in the shared window table, and each value holds a pointer to
// that record and adds one to its entry's count. Script reads, writes and calls go through
// Window_property and Window_method to the window, while Window_SubclassProc finds the record by
// handle, fires the stored handlers and passes most messages on. Window_delete lowers the count
// and frees the record with its last value. Window_Register must run before a window can be
// wrapped.
enum WindowMember {
    // Properties.
    M_CAPTION,
    // Left, top, width and height must stay together in this order, because write_property picks
    // the edge by member - M_LEFT.
    M_LEFT,
    M_TOP,
    M_WIDTH,
    M_HEIGHT,
    M_PARENT,
    M_HANDLE,
    M_CLASS_NAME,
    M_VISIBLE,
    M_ENABLE,
    M_WINDOW_STATE,
    M_CLIENT_RECT,
    M_ON_QUERY_CLOSE,  // the handler properties, in cell order without the right-click cell
    M_ON_CLOSE,
    M_ON_ENTER,
    M_ON_LEAVE,
    M_ON_HOVER,
    M_ON_SIZE,
    M_ON_MOVE,
    M_ON_EXIT_SIZE_MOVE,
    M_ON_ENTER_SIZE_MOVE,
    M_ON_MOVING,
    M_ON_SIZING,
    M_ON_DEACTIVATE,
    M_ON_ACTIVATE,
    // The last property: Window_property limits its name lookup to this member, so a new property
    // must go before it.
    M_ON_MESSAGE,
    // Methods.
    M_TO_STRING,
    // The first method: Window_method turns away each member below it.
    M_SHOW,
    M_HIDE,
    M_CLOSE,
    M_GET_CHILDREN,
    M_FIND,
    M_BRING_TO_TOP,
    M_MODIFY_STYLE,
    M_MODIFY_STYLE_EX,
    M_MOVE,
    M_CREATE,
    M_GET_WINDOWS_BY_NAME,
    M_ANIMATE,
    M_UPDATE,
    M_FLY,
    M_FLY2,
    // The last method, and the end of the names Window_method looks up.
    M_CENTER,
    // Names of the rectangle objects only.
    M_RIGHT,
    M_BOTTOM,
    M_COUNT
};

// The position of a name is its member number, so this list and the enum must change together. A
// name too few would compile and leave a null pointer at the end.
const char* const kMemberNames[M_COUNT] = {
    "caption", "left", "top", "width", "height", "parent", "handle", "className", "visible", "enable",
    "windowState", "clientRect", "onQueryClose", "onClose", "onEnter", "onLeave", "onHover", "onSize", "onMove",
    "onExitSizeMove", "onEnterSizeMove", "onMoving", "onSizing", "onDeactivate", "onActivate", "onMessage",
    "toString", "show", "hide", "close", "getChildren", "find", "bringToTop", "modifyStyle", "modifyStyleEx",
    "move", "create", "getWindowsByName", "animate", "update", "fly", "fly2", "center", "right", "bottom"};

// Indexed by member - M_ON_QUERY_CLOSE: M_ON_CLOSE gives 1 and so kOnClose. kOnRightClick is
// absent because only the Flash services below set it.
const WindowHandler kHandlerOfProperty[] = {
    kOnQueryClose, kOnClose,        kOnEnter,        kOnLeave,  kOnHover,  kOnSize,       kOnMove,
    kOnExitSizeMove, kOnEnterSizeMove, kOnMoving, kOnSizing, kOnDeactivate, kOnActivate, kOnMessage};
// Catches a missing or extra cell, but not two cells in the wrong order.
static_assert(sizeof kHandlerOfProperty / sizeof kHandlerOfProperty[0] == M_ON_MESSAGE - M_ON_QUERY_CLOSE + 1,
              "one handler cell a handler property");

// With SWP_SHOWWINDOW in the set, writing an edge of a hidden window also shows it.
constexpr UINT kEdgeFlags = SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;  // 0x54
// SWP_NOMOVE and SWP_NOSIZE make the zero position and size that modify_style passes count for
// nothing.
constexpr UINT kStyleFlags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW;  // 0x57

// The class data: the member atoms first (class_member_index reads them),
// then the interpreter, so the records it owns are let go with it.
struct WindowClassData {
    uint32_t atoms[M_COUNT];
    // Window_free_class_data compares this with the records to find those its interpreter was
    // serving.
    ScriptVM* vm;
};

// Takes the atom stored at registration, and interns the name afresh when the class or its data is
// not there. The rectangle objects get their property names through here.
uint32_t member_atom(ScriptVM* vm, int member)
{
    ClassDescriptor* cls = class_registered(vm, "Window");
    if (cls && cls->class_data) return static_cast<WindowClassData*>(cls->class_data)->atoms[member];
    return atom_intern(vm, kMemberNames[member]);
}

HWND hwnd_of(const WindowRecord* record) { return reinterpret_cast<HWND>(record->window); }

// The record behind a Window value's instance data, when its window still exists.
WindowRecord* live_record(void* instance)
{
    WindowRecord* record = instance ? *static_cast<WindowRecord**>(instance) : nullptr;
    // The destroyed flag is tested apart from IsWindow, since the system may have given the same
    // handle to a newer window. IsWindow in turn covers windows that are not subclassed and whose
    // end was therefore never reported to the record.
    if (!record || record->destroyed || !IsWindow(hwnd_of(record))) return nullptr;
    return record;
}

// A record serves the interpreter that last wrapped its window or stored a
// handler through it; handlers of another interpreter are let go then.
void claim_record(WindowRecord* record, ScriptVM* vm)
{
    if (record->vm == vm) return;
    // Clearing comes before the new owner is set, so no value of the old interpreter is ever used
    // with the new one.
    window_record_clear(record);
    record->vm = vm;
}

bool is_own_thread_window(HWND window)
{
    return window && IsWindow(window) && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

// Installs the subclass procedure; 0 when the window is not one of this
// thread's (other processes' windows cannot be subclassed, and handlers run
// only on the thread of the interpreter).
uintptr_t subclass(HWND window)
{
    if (!is_own_thread_window(window)) return 0;
    LONG_PTR proc = reinterpret_cast<LONG_PTR>(Window_SubclassProc);
    // The W or A form must match the window: the form used here also decides whether the window
    // counts as Unicode, and pass_on makes the same choice when it calls the old procedure.
    LONG_PTR previous = IsWindowUnicode(window) ? SetWindowLongPtrW(window, GWLP_WNDPROC, proc)
                                                : SetWindowLongPtrA(window, GWLP_WNDPROC, proc);
    return uintptr_t(previous);
}

// Gives the window its former procedure back if it still exists, and forgets that procedure in
// either case, so a second call does nothing. It reads the record and must run before the record
// is freed.
void unsubclass(WindowRecord* record)
{
    HWND window = hwnd_of(record);
    if (record->previous_proc && !record->destroyed && IsWindow(window)) {
        LONG_PTR previous = LONG_PTR(record->previous_proc);
        if (IsWindowUnicode(window)) SetWindowLongPtrW(window, GWLP_WNDPROC, previous);
        else SetWindowLongPtrA(window, GWLP_WNDPROC, previous);
    }
    record->previous_proc = 0;
}

// Hands a message to the procedure that was there before, or to the system default when none is
// stored. CallWindowProc is used because the stored value may be a special handle that cannot be
// called directly.
LRESULT pass_on(const WindowRecord* record, HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WNDPROC previous = reinterpret_cast<WNDPROC>(record->previous_proc);
    bool unicode = IsWindowUnicode(window);
    if (!previous) return unicode ? DefWindowProcW(window, msg, wparam, lparam) : DefWindowProcA(window, msg, wparam, lparam);
    return unicode ? CallWindowProcW(previous, window, msg, wparam, lparam)
                   : CallWindowProcA(previous, window, msg, wparam, lparam);
}

// ---- events ------------------------------------------------------------

// Calls handler `index` with the record's Window value as `this` and the
// integers given; answers whether it ran, and *answer (when given) the
// result read as a boolean.
bool fire(WindowRecord* record, int index, std::initializer_list<int64_t> numbers = {}, bool* answer = nullptr)
{
    ScriptVM* vm = record->vm;
    ScriptValue handler = window_record_handler(record, index);
    // A record has no interpreter after Window_free_class_data, so its window then stays silent
    // until it is wrapped again.
    if (!vm || handler.tag != TagFunction) return false;
    CallScriptHandler(
        vm, handler,
        [&](HandlerCall& call) {
            call.self = window_record_value(record);
            for (int64_t number : numbers) call.Add(value_int(number));
        },
        [&](HandlerCall&, const ScriptValue& result) {
            // *answer is written only when a result arrives, so the caller's starting value stands
            // if the handler fails.
            if (answer) *answer = value_to_boolean(vm, result) != 0;
        });
    // True means that a handler was stored and called, not that it succeeded.
    return true;
}

// WM_MOVING and WM_SIZING: the handler sees the dragged rectangle as an
// object and may change its edges.
void fire_with_rectangle(WindowRecord* record, int index, WPARAM edge, RECT* rect)
{
    ScriptVM* vm = record->vm;
    ScriptValue handler = window_record_handler(record, index);
    if (!vm || handler.tag != TagFunction || !rect) return;
    const int members[4] = {M_LEFT, M_TOP, M_RIGHT, M_BOTTOM};
    // These point into the rectangle that came with the message, so an edge written here reaches
    // the system without further copying.
    LONG* edges[4] = {&rect->left, &rect->top, &rect->right, &rect->bottom};
    CallScriptHandler(
        vm, handler,
        [&](HandlerCall& call) {
            call.self = window_record_value(record);
            call.Add(value_int(int64_t(uint32_t(edge))));
            ScriptValue* box = call.Next();
            *box = value_object(object_new(vm));
            for (int i = 0; i < 4; ++i)
                object_put_property(vm, box->u.o, member_atom(vm, members[i]), value_int(*edges[i]));
        },
        [&](HandlerCall& call, const ScriptValue&) {
            // Argument 0 is the edge code and argument 1 the rectangle object. An edge is copied
            // back only if it is still an integer; one that was deleted or set to text keeps the
            // dragged value.
            for (int i = 0; i < 4; ++i) {
                ScriptValue edge_value;
                if (object_get_property(vm, call[1].u.o, member_atom(vm, members[i]), &edge_value) &&
                    edge_value.tag == TagInteger)
                    *edges[i] = LONG(edge_value.u.i);
            }
        });
}

// Keeps the mouse capture and the hover timer away from windows whose scripts listen to none of
// the three hover events.
bool handles_hover(const WindowRecord* record)
{
    for (int index : {kOnEnter, kOnLeave, kOnHover})
        if (window_record_handler(record, index).tag == TagFunction) return true;
    return false;
}

// Ends a hover when the pointer is found outside, by a mouse move or by a timer tick. The flag
// drops last, so the record still counts as hovered while onLeave runs.
void stop_hover(WindowRecord* record, HWND window)
{
    ReleaseCapture();
    KillTimer(window, kHoverTimerId);
    fire(record, kOnLeave);
    record->hover_active = 0;
}

// Starts or ends a hover from a mouse move; the point must be in screen coordinates, as the window
// rectangle is. The capture lets the window hear of moves beyond its border, and so notice that
// the pointer left.
void check_hover(WindowRecord* record, HWND window, POINT screen_point)
{
    RECT rect;
    GetWindowRect(window, &rect);
    if (!PtInRect(&rect, screen_point)) {
        stop_hover(record, window);
        return;
    }
    if (GetCapture() == window) return;
    SetCapture(window);
    // The capture can be lost in mid-hover, for example to another control. It is then taken again
    // without a second timer or onEnter.
    if (record->hover_active) return;
    SetTimer(window, kHoverTimerId, kHoverTimerPeriod, nullptr);
    // Set before onEnter runs, so a mouse move handled during that call does not start the hover
    // again.
    record->hover_active = 1;
    fire(record, kOnEnter);
}

// Repeats onHover while the pointer rests inside. It asks for the cursor position itself, so a
// leave is noticed even when no mouse move arrives.
void hover_tick(WindowRecord* record, HWND window)
{
    POINT cursor;
    RECT rect;
    GetCursorPos(&cursor);
    GetWindowRect(window, &rect);
    if (PtInRect(&rect, cursor)) fire(record, kOnHover);
    else stop_hover(record, window);
}

// Widens the word without a sign, so the result lies between 0 and 65535.
int64_t low_word(LPARAM lparam) { return int64_t(LOWORD(lparam)); }
int64_t high_word(LPARAM lparam) { return int64_t(HIWORD(lparam)); }

// ---- the members ----------------------------------------------------------

void wrap_into(ScriptVM* vm, ScriptValue* out, HWND window) { Window_Wrap(vm, out, window); }

// The window rectangle in its parent's client coordinates, or on the screen
// for a window without a parent.
WindowRect placement_rect(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    // Mapping two points converts both corners of the rectangle at once. With the parent's client
    // area starting at (100, 50), a window at (300, 200) on the screen comes out at (200, 150).
    if (HWND parent = GetParent(window)) MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&rect), 2);
    return WindowRect{rect.left, rect.top, rect.right, rect.bottom};
}

// Turns edges into the position and size SetWindowPos wants: {50, 10, 250, 110} becomes 200 by 100
// at (50, 10). The coordinates must be relative to the parent, as placement_rect gives them.
void place(HWND window, const WindowRect& rect, UINT flags)
{
    SetWindowPos(window, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, flags);
}

// Answers nothing for a missing argument and for any tag but integer; numbers in text are not
// converted. Arguments count from 1.
std::optional<int64_t> integer_arg(ScriptValue* args, int k)
{
    ScriptValue v = proc_arg(args, k);
    if (v.tag == TagInteger) return v.u.i;
    return std::nullopt;
}

std::string window_text(HWND window)
{
    int length = GetWindowTextLengthA(window);
    // One byte more than the reported length, for the terminating zero that GetWindowTextA writes.
    std::string text(size_t(length > 0 ? length : 0) + 1, '\0');
    int copied = GetWindowTextA(window, &text[0], length + 1);
    // The reported length can exceed the real one, so the text is cut to what was copied. A failed
    // read gives an empty text.
    text.resize(size_t(copied > 0 ? copied : 0));
    return text;
}

void make_array_of_windows(ScriptVM* vm, ScriptValue* result, const std::vector<HWND>& windows)
{
    // Each wrap allocates, so the array and the current item are rooted for the whole loop. An
    // empty list still gives an array, of length 0.
    TemporaryRoots roots(vm);
    array_new(result, vm, 0);
    roots.add(result);
    ScriptValue item = value_undefined();
    roots.add(&item);
    for (size_t i = 0; i < windows.size(); ++i) {
        wrap_into(vm, &item, windows[i]);
        array_add_element(vm, *result, item, i);
    }
    result->u.a->length = windows.size();
}

// Serves both EnumWindows and EnumChildWindows, with the address of the caller's vector as the
// parameter. TRUE asks for the next window, and FALSE ends the enumeration.
BOOL CALLBACK collect_window(HWND window, LPARAM list)
{
    return classlib::GuardCallback("collect_window", FALSE, [&] {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
    });
}

// Needs a record that live_record has accepted. Members without a case of their own must be
// handler properties, because the code after the switch uses them as an index into
// kHandlerOfProperty.
int read_property(ScriptVM* vm, WindowRecord* record, int member, ScriptValue* value)
{
    HWND window = hwnd_of(record);
    switch (member) {
    case M_CAPTION: host_text_from_ansi(vm, value, window_text(window)); return 1;
    case M_LEFT: *value = value_int(placement_rect(window).left); return 1;
    case M_TOP: *value = value_int(placement_rect(window).top); return 1;
    case M_WIDTH: {
        WindowRect r = placement_rect(window);
        *value = value_int(int64_t(r.right) - r.left);
        return 1;
    }
    case M_HEIGHT: {
        WindowRect r = placement_rect(window);
        *value = value_int(int64_t(r.bottom) - r.top);
        return 1;
    }
    // For a window without a parent this wraps handle 0: the script gets a Window value whose
    // properties live_record refuses, not null.
    case M_PARENT: wrap_into(vm, value, GetParent(window)); return 1;
    case M_HANDLE: *value = value_int(int64_t(reinterpret_cast<uintptr_t>(window))); return 1;
    case M_CLASS_NAME: {
        // A class name has at most 256 characters, which leaves one for the terminating zero.
        char name[257] = {};
        int n = GetClassNameA(window, name, sizeof name);
        host_text_from_ansi(vm, value, std::string(name, size_t(n > 0 ? n : 0)));
        return 1;
    }
    case M_VISIBLE: *value = value_bool(IsWindowVisible(window) != FALSE); return 1;
    case M_ENABLE: *value = value_bool(IsWindowEnabled(window) != FALSE); return 1;
    case M_WINDOW_STATE:
        string_from_cstr(vm, value, WindowStateText(IsIconic(window) != FALSE, IsZoomed(window) != FALSE));
        return 1;
    case M_CLIENT_RECT: {
        RECT client;
        GetClientRect(window, &client);
        // The new object is rooted because adding its properties allocates.
        TemporaryRoots roots(vm);
        *value = value_object(object_new(vm));
        roots.add(value);
        // The client area starts at 0, 0 in its own coordinates, so width and height equal its
        // right and bottom edges.
        const std::pair<int, LONG> fields[] = {{M_LEFT, client.left},
                                               {M_TOP, client.top},
                                               {M_WIDTH, client.right - client.left},
                                               {M_HEIGHT, client.bottom - client.top}};
        for (const auto& field : fields)
            object_put_property(vm, value->u.o, member_atom(vm, field.first), value_int(field.second));
        return 1;
    }
    default: break;
    }
    // A handler property: the function stored through this interpreter, or null.
    ScriptValue handler = record->vm == vm ? window_record_handler(record, kHandlerOfProperty[member - M_ON_QUERY_CLOSE])
                                           : value_undefined();
    *value = handler.tag == TagFunction ? handler : value_null();
    return 1;
}

// A value of a kind the member does not take is ignored without an error, and Window_property
// still reports the write as handled.
void write_property(ScriptVM* vm, WindowRecord* record, int member, const ScriptValue& value)
{
    HWND window = hwnd_of(record);
    switch (member) {
    case M_CAPTION: SetWindowTextA(window, host_text_to_ansi(vm, value).c_str()); return;
    case M_LEFT:
    case M_TOP:
    case M_WIDTH:
    case M_HEIGHT: {
        if (value.tag != TagInteger) return;
        const WindowEdge edges[] = {WindowEdge::Left, WindowEdge::Top, WindowEdge::Width, WindowEdge::Height};
        // M_WIDTH - M_LEFT is 2 and picks WindowEdge::Width. The current rectangle is read first,
        // so the other edges are written back as they were.
        place(window, WindowRectWithEdge(placement_rect(window), edges[member - M_LEFT], int32_t(value.u.i)),
              kEdgeFlags);
        return;
    }
    case M_PARENT:
        // The descriptor is compared before the instance is read as a record pointer, since other
        // host objects keep different data there. Null is not a Window value and leaves the parent
        // alone.
        if (value.tag == TagHostObject && value.u.h->descriptor == class_registered(vm, "Window") &&
            value.u.h->instance)
            SetParent(window, hwnd_of(*static_cast<WindowRecord**>(value.u.h->instance)));
        return;
    case M_ENABLE: EnableWindow(window, value_to_boolean(vm, value) ? TRUE : FALSE); return;
    case M_WINDOW_STATE:
        if (value.tag == TagInteger) {
            // The number goes to ShowWindow as its command, so 3 maximizes. 0 would hide the
            // window and is skipped.
            if (value.u.i != 0) ShowWindow(window, int(value.u.i));
        } else if (value.tag == TagString) {
            // Text that names no state gives 0 and changes nothing.
            int command = WindowStateCommand(std::u16string(value.u.s->text, value.u.s->length));
            if (command) ShowWindow(window, command);
        }
        return;
    case M_HANDLE:
    case M_CLASS_NAME:
    case M_VISIBLE:
    case M_CLIENT_RECT: return;
    default: break;
    }
    // Only a function replaces a handler; writing null or anything else keeps the one already
    // stored.
    if (value.tag != TagFunction) return;
    // Must come before the handler is stored: claiming a record from another interpreter clears
    // its handlers, the new one included.
    claim_record(record, vm);
    window_record_set_handler(record, kHandlerOfProperty[member - M_ON_QUERY_CLOSE], value);
}

int Window_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, M_ON_MESSAGE + 1);
    WindowRecord* record = live_record(instance);
    // Answers 0 for a name that is no property, and also for every property once the window is
    // gone.
    if (member < 0 || !record) return 0;
    if (set) write_property(vm, record, member, *value);
    else read_property(vm, record, member, value);
    return 1;
}

void modify_style(HWND window, int index, ScriptValue* args)
{
    // The low 32 bits of each argument's payload (missing: 0).
    uint32_t remove = uint32_t(proc_arg(args, 1).u.bits), add = uint32_t(proc_arg(args, 2).u.bits);
    // Index is GWL_STYLE or GWL_EXSTYLE, so one routine serves both script methods.
    uint32_t style = uint32_t(GetWindowLongA(window, index));
    uint32_t changed = WindowStyleModified(style, remove, add);
    // Without a change the window is left entirely alone, which also means that a hidden one is
    // not shown by kStyleFlags.
    if (changed == style) return;
    SetWindowLongA(window, index, LONG(changed));
    SetWindowPos(window, nullptr, 0, 0, 0, 0, kStyleFlags);
}

// The arguments are edges, not a size, and one that is missing or no integer keeps its edge. On
// {1, 2, 3, 4}, left 10 and right 30 give {10, 2, 30, 4}, so the window becomes 20 wide and 2
// high.
void move_window(HWND window, ScriptValue* args)
{
    WindowMoveEdges edges;
    std::optional<int32_t>* fields[4] = {&edges.left, &edges.top, &edges.right, &edges.bottom};
    for (int k = 1; k <= 4; ++k)
        if (std::optional<int64_t> n = integer_arg(args, k)) *fields[k - 1] = int32_t(*n);
    WindowRect r = WindowRectForMove(placement_rect(window), edges);
    MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void fly(ScriptVM* vm, HWND window, ScriptValue* args)
{
    std::optional<bool> inwards;
    // The argument count decides here, so that an omitted direction takes the default, which is
    // inwards, instead of reading as false.
    if (proc_arg_count(args) >= 3) inwards = value_to_boolean(vm, proc_arg(args, 3)) != 0;
    FlyRequest request = FlyRequestFrom(integer_arg(args, 1), integer_arg(args, 2), inwards, integer_arg(args, 4));
    RECT rect, work;
    // Only the size of this rectangle is used; the path depends on the work area and not on where
    // the window is now.
    GetWindowRect(window, &rect);
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    FlyPath path = FlyPathFor(request, rect.right - rect.left, rect.bottom - rect.top,
                              WindowRect{work.left, work.top, work.right, work.bottom});
    // A 100 by 50 window in the work area {10, 20, 1000, 700}, at corner 0 with mode 0, slides
    // from (1000, 650) to (900, 650).
    SlideWindow(window, path.x0, path.y0, path.x1, path.y1, DWORD(request.delay));
}

// The methods that need no window of their own.
bool static_method(ScriptVM* vm, int member, ScriptValue* result, ScriptValue* args)
{
    switch (member) {
    case M_TO_STRING: string_from_cstr(vm, result, "[object Window]"); return true;
    case M_FIND: {
        ScriptValue class_arg = proc_arg(args, 1), name_arg = proc_arg(args, 2);
        std::string class_name = class_arg.tag == TagString ? host_text_to_ansi(vm, class_arg) : std::string();
        std::string title = name_arg.tag == TagString ? host_text_to_ansi(vm, name_arg) : std::string();
        // An argument that is not text becomes a null pointer, which FindWindowA takes as matching
        // any class or any title.
        HWND found = FindWindowA(class_arg.tag == TagString ? class_name.c_str() : nullptr,
                                 name_arg.tag == TagString ? title.c_str() : nullptr);
        // A failed search wraps handle 0, so the script gets a Window value without a window and
        // not null.
        wrap_into(vm, result, found);
        return true;
    }
    case M_CREATE: {
        ScriptValue class_arg = proc_arg(args, 1);
        // Without a class name the result stays undefined; a creation that fails gives null
        // instead.
        if (class_arg.tag != TagString) return true;
        std::string class_name = host_text_to_ansi(vm, class_arg);
        // The new window is a visible child of the main window, 200 by 20 at its top left corner,
        // to be placed by the script afterwards.
        HWND made = CreateWindowExA(0, class_name.c_str(), "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 20, GetMainHwnd(),
                                    nullptr, GetModuleHandleA(nullptr), nullptr);
        if (made) wrap_into(vm, result, made);
        else *result = value_null();
        return true;
    }
    case M_GET_WINDOWS_BY_NAME: {
        std::string name;
        if (proc_arg_count(args) >= 1) name = host_text_to_ansi(vm, proc_arg(args, 1));
        std::vector<HWND> all, chosen;
        // The handles are gathered first and compared after the enumeration, ignoring case and
        // over the whole title. Script values are made only once this block has ended.
        with_native_memory(vm, [&] {
            EnumWindows(collect_window, reinterpret_cast<LPARAM>(&all));
            for (HWND window : all)
                if (name.empty() || lstrcmpiA(window_text(window).c_str(), name.c_str()) == 0) chosen.push_back(window);
        });
        make_array_of_windows(vm, result, chosen);
        return true;
    }
    default: return false;
    }
}

int Window_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                  ScriptValue* args)
{
    int member = class_member_index(cls, atom, M_CENTER + 1);
    // The lookup covers the property names too, so this test rejects those as well as the negative
    // answer for an unknown name.
    if (member < M_TO_STRING) return 0;
    *result = value_undefined();
    // Tried before the record is looked at, so toString, find, create and getWindowsByName still
    // work on a value whose window has gone.
    if (static_method(vm, member, result, args)) return 1;
    WindowRecord* record = live_record(instance);
    // A method on a vanished window counts as handled and gives undefined.
    if (!record) return 1;
    HWND window = hwnd_of(record);
    switch (member) {
    case M_SHOW: ShowWindow(window, SW_SHOW); break;
    case M_HIDE: ShowWindow(window, SW_HIDE); break;
    // For a window of this thread the procedure runs at once, so onQueryClose and onClose are
    // called before this returns. For a window of another thread the call does not wait.
    case M_CLOSE: SendNotifyMessageA(window, WM_CLOSE, 0, 0); break;
    case M_GET_CHILDREN: {
        std::vector<HWND> children;
        // EnumChildWindows also visits the children of children, so the array holds all
        // descendants.
        with_native_memory(vm, [&] { EnumChildWindows(window, collect_window, reinterpret_cast<LPARAM>(&children)); });
        make_array_of_windows(vm, result, children);
        break;
    }
    case M_BRING_TO_TOP: SetForegroundWindow(window); break;
    case M_MODIFY_STYLE: modify_style(window, GWL_STYLE, args); break;
    case M_MODIFY_STYLE_EX: modify_style(window, GWL_EXSTYLE, args); break;
    case M_MOVE: move_window(window, args); break;
    case M_ANIMATE: {
        std::optional<int64_t> time = integer_arg(args, 1), flags = integer_arg(args, 2);
        *result = value_bool(time && flags && AnimateWindowDynamic(window, DWORD(*time), DWORD(*flags)) != 0);
        break;
    }
    case M_UPDATE:
        *result = value_bool(RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN) != FALSE);
        break;
    case M_FLY: fly(vm, window, args); break;
    case M_FLY2: {
        std::optional<int64_t> n[5];
        for (int k = 0; k < 5; ++k) n[k] = integer_arg(args, k + 1);
        // Start x and y, end x and y, and the delay must all be integers, or the window does not
        // move.
        for (const auto& each : n)
            if (!each) return 1;
        SlideWindow(window, int(*n[0]), int(*n[1]), int(*n[2]), int(*n[3]), DWORD(*n[4]));
        break;
    }
    case M_CENTER: classlib::CenterWindow(window); break;
    default: break;
    }
    return 1;
}

// Builds a value from a handle number. A missing or zero handle, or one that no longer names a
// window, gives null, so no record is made for it.
void Window_construct(ScriptVM* vm, ClassDescriptor*, ScriptValue* args, ScriptValue* result)
{
    std::optional<int64_t> handle = integer_arg(args, 1);
    HWND window = handle ? reinterpret_cast<HWND>(uintptr_t(*handle)) : nullptr;
    if (window && IsWindow(window)) wrap_into(vm, result, window);
    else *result = value_null();
}

void Window_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    // Calling the class does the same as constructing; note that result and args change places
    // between the two signatures.
    Window_construct(vm, cls, args, result);
}

// Only detaches: the record forgets the value, and the last value of a
// record frees it and gives the window its own procedure back, which sends
// no message.
void Window_delete(ClassDescriptor*, void* instance)
{
    WindowRecord** holder = static_cast<WindowRecord**>(instance);
    if (!holder) return;
    WindowRecord* record = *holder;
    WindowTable& table = window_table();
    // Searched by record and not by handle: a destroyed record is skipped by the handle lookup,
    // and its handle may by now lead to the record of another window.
    if (WindowTableEntry* entry = record ? table.FindRecord(record) : nullptr) {
        window_record_forget_value(record, holder);
        // With two values on one window, the first deletion lowers the count from 2 to 1 and only
        // the second frees the record.
        if (--entry->count == 0) {
            table.Remove(entry);
            unsubclass(record);
            window_record_free(record);
        }
    }
    // The holder belongs to this one value and goes with it, however many other values share the
    // record.
    vm_free(holder);
}

// The interpreter ends: its records keep their windows but let its values go.
void Window_free_class_data(void* data)
{
    WindowClassData* class_data = static_cast<WindowClassData*>(data);
    window_table().ForEach([&](WindowTableEntry& entry) {
        // The table is shared by all interpreters, so records that serve another one are left as
        // they are.
        if (entry.record->vm != class_data->vm) return;
        window_record_clear(entry.record);
        // Without an interpreter fire does nothing, and the next Window_Wrap claims the record for
        // its own.
        entry.record->vm = nullptr;
    });
    vm_free(class_data);
}

// What the FlashPlayer object needs of Window values: the main Flash
// window's value and its right-click handler (cell 6, no property of its own).
void flash_wrap(ScriptVM* vm, uintptr_t hwnd, ScriptValue* out) { Window_Wrap(vm, out, reinterpret_cast<HWND>(hwnd)); }

// Tells a Window value by its method function, so it works without an interpreter at hand and
// accepts values of any of them. It checks the destroyed flag but does not ask the system about
// the window.
WindowRecord* record_of_value(const ScriptValue& value)
{
    if (value.tag != TagHostObject || !value.u.h->instance || !value.u.h->descriptor ||
        value.u.h->descriptor->method != Window_method)
        return nullptr;
    WindowRecord* record = *static_cast<WindowRecord**>(value.u.h->instance);
    return record && !record->destroyed ? record : nullptr;
}

// Gives 0 for a value that is no Window or whose record is marked destroyed.
uintptr_t flash_handle_of(const ScriptValue& value)
{
    WindowRecord* record = record_of_value(value);
    return record ? record->window : 0;
}

void flash_set_right_click_handler(ScriptVM* vm, const ScriptValue& window, const ScriptValue& handler)
{
    WindowRecord* record = record_of_value(window);
    if (!record) return;
    claim_record(record, vm);
    // Unlike the handler properties, this cell is emptied by a value that is not a function.
    window_record_set_handler(record, kOnRightClick, handler.tag == TagFunction ? handler : value_undefined());
}

// Window_Register hands out the address of this table, so it has to last as long as the program.
const FlashWindowServices kFlashWindowServices = {flash_wrap, flash_handle_of, flash_set_right_click_handler};

}  // namespace

// Makes a new value for the window and returns the record behind it, shared with earlier values of
// the same handle. When the class is not registered, the value is null and so is the returned
// pointer. Other failures undo what this call built and are thrown on.
WindowRecord* Window_Wrap(ScriptVM* vm, ScriptValue* out, HWND window)
{
    ClassDescriptor* cls = class_registered(vm, "Window");
    if (!cls) {
        *out = value_null();
        return nullptr;
    }
    WindowTable& table = window_table();
    uintptr_t handle = reinterpret_cast<uintptr_t>(window);
    // Allocated before the table is touched, so a failure here leaves nothing to undo.
    WindowRecord** holder = static_cast<WindowRecord**>(vm_malloc(vm, sizeof(WindowRecord*)));
    WindowTableEntry* entry = table.Find(handle);
    WindowRecord* record = nullptr;
    try {
        if (entry) {
            record = entry->record;
        } else {
            record = window_record_new(vm, handle);
            try {
                entry = table.Insert(record);
            } catch (...) {
                // The record is in no table yet and entry is still null, so the outer handler
                // would not free it.
                window_record_free(record);
                throw;
            }
            // Zero marks an entry that no value holds yet, which is how the handler below tells a
            // new entry from a shared one.
            entry->count = 0;
            // Installed only after the record is in the table, because Window_SubclassProc looks
            // it up there for every message.
            record->previous_proc = subclass(window);
        }
        *holder = record;
        class_bind(vm, out, cls, holder);
    } catch (...) {
        // An entry that already existed has a count of at least 1 and must survive a failed bind,
        // since other values use it.
        if (entry && entry->count == 0) {
            table.Remove(entry);
            unsubclass(record);
            window_record_free(record);
        }
        vm_free(holder);
        throw;
    }
    // From here on the value's delete procedure answers for the count.
    entry->count++;
    // Comes before window_record_set_value, because a change of interpreter clears the record and
    // would drop the value just set.
    claim_record(record, vm);
    TemporaryRoots roots(vm);
    roots.add(out);
    window_record_set_value(record, *out);
    return record;
}

// Compares handles through the record, so two different values of one window both match. A value
// from another interpreter fails the descriptor test.
bool Window_IsWrapOf(ScriptVM* vm, const ScriptValue& value, HWND window)
{
    if (value.tag != TagHostObject || !value.u.h->instance) return false;
    if (value.u.h->descriptor != class_registered(vm, "Window")) return false;
    const WindowRecord* record = *static_cast<WindowRecord**>(value.u.h->instance);
    return record && !record->destroyed && record->window == reinterpret_cast<uintptr_t>(window);
}

// Lets other code raise an event by its handler index. An index out of range or an empty cell
// gives false; the handler's own result is not reported.
bool Window_FireEvent(WindowRecord* record, int index)
{
    if (!record || index < 0 || index >= kWindowHandlerCount) return false;
    if (window_record_handler(record, index).tag != TagFunction) return false;
    fire(record, index);
    return true;
}

// Finds the record by handle, fires the matching handler and, unless a case returns early, passes
// the message to the former procedure. Handlers therefore run before the window itself reacts.
LRESULT CALLBACK Window_SubclassProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam)
{
    WindowTableEntry* entry = window_table().Find(reinterpret_cast<uintptr_t>(window));
    if (!entry) return 0;
    WindowRecord* record = entry->record;
    switch (msg) {
    case WM_MOVE: fire(record, kOnMove, {low_word(lparam), high_word(lparam)}); break;
    case WM_SIZE: fire(record, kOnSize, {int64_t(wparam), low_word(lparam), high_word(lparam)}); break;
    case WM_CLOSE: {
        // Set for the main window once its handlers have agreed, so a repeated WM_CLOSE does not
        // ask the script a second time.
        if (record->close_requested) break;
        // A failing onQueryClose lets the close go on.
        bool may_close = true;
        // Without a handler fire gives false and the close goes on. A false answer ends the
        // message here, before onClose runs.
        if (fire(record, kOnQueryClose, {}, &may_close) && !may_close) return 0;
        fire(record, kOnClose);
        if (window == GetMainHwnd()) {
            // The main frame closes through its close request, which can
            // wait for a running script and ask again with WM_CLOSE: that
            // one goes straight on. The record keeps working meanwhile.
            record->close_requested = true;
            PostMessageA(window, WM_CLOSEREQUEST, 0, 0);
            return 0;
        }
        break;
    }
    case WM_ACTIVATEAPP: fire(record, wparam ? kOnActivate : kOnDeactivate); break;
    case WM_CONTEXTMENU:
    case WM_RBUTTONDOWN:
        // A right-click handler replaces the window's own reaction, such as its context menu;
        // without one the message goes on as usual.
        if (fire(record, kOnRightClick)) return 0;
        break;
    case WM_TIMER:
        // Only the hover timer is kept from onMessage; ticks of the window's other timers are
        // reported there. Both kinds still reach the former procedure.
        if (wparam == kHoverTimerId) hover_tick(record, window);
        else fire(record, kOnMessage, {int64_t(msg), int64_t(uint32_t(wparam)), int64_t(int32_t(lparam))});
        break;
    case WM_MOUSEMOVE:
        if (record->hover_enabled && handles_hover(record)) {
            POINT point = {LONG(low_word(lparam)), LONG(high_word(lparam))};
            // The message carries client coordinates, while check_hover compares with the window's
            // rectangle on the screen.
            ClientToScreen(window, &point);
            check_hover(record, window, point);
        }
        break;
    // The handler's changes are in the rectangle before it is passed on, so the former procedure
    // sees the edited edges.
    case WM_MOVING: fire_with_rectangle(record, kOnMoving, wparam, reinterpret_cast<RECT*>(lparam)); break;
    case WM_SIZING: fire_with_rectangle(record, kOnSizing, wparam, reinterpret_cast<RECT*>(lparam)); break;
    case WM_ENTERSIZEMOVE: fire(record, kOnEnterSizeMove); break;
    case WM_EXITSIZEMOVE: fire(record, kOnExitSizeMove); break;
    case WM_HOVEROFF: record->hover_enabled = 0; break;
    case WM_HOVERON: record->hover_enabled = 1; break;
    case WM_NCDESTROY: {
        // The handle may be given to another window later: this record no
        // longer speaks for it, and there is nothing to put back.
        fire(record, kOnMessage, {int64_t(msg), int64_t(uint32_t(wparam)), int64_t(int32_t(lparam))});
        // Must precede the two lines below, since pass_on needs previous_proc to reach the
        // window's own cleanup.
        LRESULT answer = pass_on(record, window, msg, wparam, lparam);
        record->destroyed = true;
        record->previous_proc = 0;
        window_record_clear(record);  // its values may go now, and the record with the last of them
        return answer;
    }
    default:
        // Receives messages that have no case above, so a move or a size is not reported twice.
        // With all 32 bits set, wparam arrives as 4294967295 and lparam as -1.
        fire(record, kOnMessage, {int64_t(msg), int64_t(uint32_t(wparam)), int64_t(int32_t(lparam))});
        break;
    }
    return pass_on(record, window, msg, wparam, lparam);
}

void Window_Register(ScriptVM* vm)
{
    // Registering again starts every window's handlers afresh.
    window_table().ForEach([](WindowTableEntry& entry) { window_record_clear(entry.record); });
    ClassDescriptor* cls = class_define(vm);
    WindowClassData* data = static_cast<WindowClassData*>(vm_calloc(vm, 1, sizeof(WindowClassData)));
    data->vm = vm;
    // Set together with the function that frees it, so the records are released when the
    // interpreter lets the class go.
    cls->class_data = data;
    cls->free_class_data = Window_free_class_data;
    // Fills the atoms in enum order, right and bottom included, which only the rectangle objects
    // use.
    for (int i = 0; i < M_COUNT; ++i) data->atoms[i] = atom_intern(vm, kMemberNames[i]);
    cls->call = Window_call;
    cls->construct = Window_construct;
    cls->method = Window_method;
    cls->property = Window_property;
    cls->destroy = Window_delete;
    // The class becomes visible to scripts only after its functions and atoms are in place.
    class_bind_global(vm, cls, "Window");
    FlashPlayer_SetWindowServices(&kFlashWindowServices);

    // Flags for the second argument of animate, which passes them to the system unchanged; they
    // can be combined.
    const std::pair<const char*, int64_t> constants[] = {
        {"$AW_SLIDE", AW_SLIDE},           {"$AW_ACTIVATE", AW_ACTIVATE},
        {"$AW_BLEND", AW_BLEND},           {"$AW_HIDE", AW_HIDE},
        {"$AW_CENTER", AW_CENTER},         {"$AW_HOR_POSITIVE", AW_HOR_POSITIVE},
        {"$AW_HOR_NEGATIVE", AW_HOR_NEGATIVE}, {"$AW_VER_POSITIVE", AW_VER_POSITIVE},
        {"$AW_VER_NEGATIVE", AW_VER_NEGATIVE}};
    for (const auto& constant : constants) vm_global(vm, constant.first) = value_int(constant.second);
}
