// SplashWnd: every instance speaks for the one splash window; its handlers
// live with the window. Splash2: the instance data is the splash thread's
// record.
#include "splash_classes.h"

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/window/window_object.h"
#include "splash_window.h"

namespace {

// Written when the window is made and read back by the "window" property, so every SplashWnd
// object of an interpreter gives the same window value.
const char kSplashWindowGlobal[] = "$_TARVEK_SPLASH_WINDOW";

// The values index kSplashMembers, so the two lists must keep the same order. The same numbering
// serves methods and properties.
enum SplashMember { S_LOAD_SWF, S_TO_STRING, S_TIMEOUT, S_WINDOW, S_ON_FSCOMMAND, S_ON_TIMEOUT, S_COUNT };
const char* const kSplashMembers[S_COUNT] = {"loadSWF", "toString", "timeout", "window", "onFSCommand", "onTimeout"};

// Makes the window only when none lives. Otherwise the arguments are ignored and the new object
// simply speaks for the existing window. The arguments are width, height and border; a size that
// is not an integer counts as 0.
void SplashWnd_make(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    if (!CSplashWnd::Current()) {
        ScriptValue width = proc_arg(args, 1), height = proc_arg(args, 2);
        bool bordered = value_to_boolean(vm, proc_arg(args, 3)) != 0;
        CSplashWnd* splash = CSplashWnd::Create(width.tag == TagInteger ? int(width.u.i) : 0,
                                                height.tag == TagInteger ? int(height.u.i) : 0, bordered, vm);
        // The script places the window, made off-screen, through this value.
        ScriptValue window = value_undefined();
        // Until the global takes it, only this local holds the wrapped window, so it is registered
        // as a root while the wrapper is made.
        TemporaryRoots roots(vm);
        roots.add(&window);
        if (splash) Window_Wrap(vm, &window, splash->hwnd());
        // Stored on failure too: the global then becomes undefined and no longer names an earlier
        // window.
        vm_global(vm, kSplashWindowGlobal) = window;
        if (!splash) {
            *result = value_null();
            return;
        }
        // The key by which SplashWnd_free later recognises the interpreter that made the window.
        // An interpreter that only finds the window does not become its owner.
        splash->script_class_data = cls->class_data;
    }
    // The object carries no instance data, because all state lives in the window.
    class_bind(vm, result, cls, nullptr);
}

void SplashWnd_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    SplashWnd_make(vm, cls, args, result);
}

// Calling the class without new does the same as constructing it.
void SplashWnd_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    SplashWnd_make(vm, cls, args, result);
}

// Returns 1 when the name was handled and 0 when it is no method here, which includes the property
// names that share the enum.
int SplashWnd_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result,
                     ScriptValue* args)
{
    int member = class_member_index(cls, atom, S_COUNT);
    if (member == S_TO_STRING) {
        string_from_cstr(vm, result, "[object SplashWindow]");
        return 1;
    }
    if (member != S_LOAD_SWF) return 0;
    *result = value_undefined();
    ScriptValue path = proc_arg(args, 1);
    // Without a living window, or with a path that is not a string, the call does nothing and
    // still returns undefined.
    if (CSplashWnd* splash = CSplashWnd::Current(); splash && path.tag == TagString)
        splash->LoadMovie(host_text_to_ansi(vm, path));
    return 1;
}

// The handlers belong to the interpreter that made the window.
int handler_property(ScriptVM* vm, CSplashWnd* splash, HandlerCell CSplashWnd::*handler, int set, ScriptValue* value)
{
    if (set) {
        // Anything but a function, or a set from another interpreter, is dropped silently.
        // Assigning null or undefined therefore does not remove a handler.
        if (splash && splash->script_vm == vm && value->tag == TagFunction) (splash->*handler).Set(vm, *value);
    } else {
        *value = splash ? (splash->*handler).Get() : value_undefined();
    }
    return 1;
}

int SplashWnd_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    CSplashWnd* splash = CSplashWnd::Current();
    switch (class_member_index(cls, atom, S_COUNT)) {
    case S_TIMEOUT:
        // Assigning an integer starts the timer at once. The value is not kept, so reading the
        // property gives undefined.
        if (set && splash && value->tag == TagInteger) splash->StartTimeout(UINT(value->u.i));
        if (!set) *value = value_undefined();
        return 1;
    case S_WINDOW:
        // Assignments to it are accepted and ignored.
        if (!set) *value = vm_global(vm, kSplashWindowGlobal);
        return 1;
    case S_ON_FSCOMMAND:
        return handler_property(vm, splash, &CSplashWnd::on_fscommand, set, value);
    case S_ON_TIMEOUT:
        return handler_property(vm, splash, &CSplashWnd::on_timeout, set, value);
    default:
        return 0;
    }
}

// The interpreter ends: a splash window still open calls into it no more.
void SplashWnd_free(void* class_data)
{
    // Has to come before the free: the window compares this pointer with the one it stored, and
    // lets go of its handlers only if they match.
    if (CSplashWnd* splash = CSplashWnd::Current()) splash->ForgetInterpreter(class_data);
    vm_free(class_data);
}

// Indexes kSplash2Members in the same order.
enum Splash2Member { T_CLOSE, T_TO_STRING, T_COUNT };
const char* const kSplash2Members[T_COUNT] = {"close", "toString"};

// Needs at least two arguments, the first of them a string. The result is set to null beforehand,
// so each early return reports the failure to the script that way.
void Splash2_make(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    if (proc_arg_count(args) < 2 || proc_arg(args, 1).tag != TagString) return;
    std::string path = host_text_to_ansi(vm, proc_arg(args, 1));
    // Milliseconds. A value of 0 or less starts no timer, and the movie then stays until the
    // script closes it or the object is destroyed.
    int display_time = value_to_int32(vm, proc_arg(args, 2));
    SplashThreadRecord* record = StartSplashThread(path, display_time);
    if (!record) return;
    // The object owns the record only once the binding has succeeded. If it throws, no destructor
    // would ever reach the record, so the thread is stopped and the record deleted before the
    // exception goes on.
    try {
        class_bind(vm, result, cls, record);
    } catch (...) {
        StopSplashThread(record);
        delete record;
        throw;
    }
}

void Splash2_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    Splash2_make(vm, cls, args, result);
}

void Splash2_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue* args)
{
    Splash2_make(vm, cls, args, result);
}

int Splash2_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                   ScriptValue*)
{
    int member = class_member_index(cls, atom, T_COUNT);
    if (member == T_TO_STRING) {
        string_from_cstr(vm, result, "[object Splash2]");
        return 1;
    }
    if (member != T_CLOSE) return 0;
    // Waits until the thread has ended, so the splash is gone when the script continues. The
    // record itself stays with the object; a second close finds no handle in it and returns at
    // once.
    StopSplashThread(static_cast<SplashThreadRecord*>(instance));
    *result = value_undefined();
    return 1;
}

// Stopping comes first, since the thread would otherwise go on showing its window with nobody left
// to end it. StopSplashThread sets the handle to null when it closes it, which keeps the close
// below from happening twice.
void Splash2_delete(ClassDescriptor*, void* instance)
{
    auto* record = static_cast<SplashThreadRecord*>(instance);
    if (!record) return;
    StopSplashThread(record);
    if (record->thread) CloseHandle(record->thread);  // a thread that ended by itself
    delete record;
}

}  // namespace

// There is no destroy hook, because instances own nothing; what has to be undone hangs on the end
// of the interpreter's class data.
void SplashWnd_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kSplashMembers, S_COUNT);
    cls->construct = SplashWnd_construct;
    cls->call = SplashWnd_call;
    cls->method = SplashWnd_method;
    cls->property = SplashWnd_property;
    cls->free_class_data = SplashWnd_free;
    class_bind_global(vm, cls, "SplashWnd");
}

// Here each instance owns a thread record, so the destroy hook does the clean-up.
void Splash2_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kSplash2Members, T_COUNT);
    cls->construct = Splash2_construct;
    cls->call = Splash2_call;
    cls->method = Splash2_method;
    cls->destroy = Splash2_delete;
    class_bind_global(vm, cls, "Splash2");
}
