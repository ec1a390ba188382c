/*
 * Puts a set of host functions into the script's global scope. AppGlobals_Register walks the
 * kGlobals table and makes one class per entry, with the entry's procedure as its call handler. A
 * call gets its arguments in cells from args[1] on and writes its answer to result, undefined or
 * null where there is nothing to give. Requests about the window, profile, messages and script
 * resources go through the current AppGlobalsShell, while paths, the movie list and archive files
 * come straight from the player's helpers.
 */
#include "objects/desktop/appglobals/app_globals.h"

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/corelib/corelib.h"
#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/class.h"
#include "engine/vm/object.h"
#include "objects/desktop/host_text.h"
#include "player/app_archive.h"
#include "player/movie_list.h"
#include "player/movie_list_script.h"
#include "player/player_paths.h"
#include "player/work_folder.h"

namespace {

// The interpreter global that keeps the main window's value, so two getMainWnd calls answer the
// same object. It is checked against the current handle before it is reused.
constexpr const char* kMainWindowCell = "$_TARVEK_MAIN_WINDOW_";

// Asked for at each use, so a shell set by AppGlobals_UseShell takes effect with the next call.
AppGlobalsShell* shell() { return AppGlobals_Shell(); }

bool is_string(const ScriptValue& value) { return value.tag == TagString; }

void set_ansi(ScriptVM* vm, ScriptValue* out, const std::string& text)
{
    with_native_memory(vm, [&] { host_text_from_ansi(vm, out, text); });
}

// The argument's text in the ANSI code page.
std::string ansi_of(ScriptVM* vm, const ScriptValue& value)
{
    std::string text;
    with_native_memory(vm, [&] { text = host_text_to_ansi(vm, value); });
    return text;
}

void getMainWnd_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue*)
{
    uintptr_t window = shell()->MainWindow();
    // Without a window the answer is null and the cached cell is left as it was.
    if (!window) {
        *result = value_null();
        return;
    }
    ScriptValue value = vm_global(vm, kMainWindowCell);
    // A value made for handle 7 fails this test once the main window is 8, and a new one then
    // replaces it.
    if (!shell()->IsWindowValueOf(vm, value, window)) {
        // The local is rooted because wrapping creates script objects, and the collector does not
        // look at C++ variables.
        TemporaryRoots roots(vm);
        roots.add(&value);
        shell()->WrapWindow(vm, window, &value);
        vm_global(vm, kMainWindowCell) = value;  // looked up again: wrapping may have grown the cells
    }
    *result = value;
}

void getAppDir_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue*)
{
    *result = value_undefined();
    std::string path;
    with_native_memory(vm, [&] {
        path = OwnExecutablePath();
        // An empty path is left empty: adding a backslash to it would make a folder out of a
        // failed lookup, where the script should get undefined.
        if (!path.empty()) path = EnsureTrailingBackslash(GetPathFolder(path));
    });
    if (!path.empty()) set_ansi(vm, result, path);
}

void getExeName_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue*)
{
    *result = value_undefined();
    std::string path;
    with_native_memory(vm, [&] { path = OwnExecutablePath(); });
    if (!path.empty()) set_ansi(vm, result, path);
}

void getMovies_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue*)
{
    // Filling an array leaves its length alone: it is made with the count.
    size_t count = 0;
    with_native_memory(vm, [&] { count = MovieNames(ProjectMovieList()).size(); });
    array_new(result, vm, uint32_t(count));
    // The same list is read for the count and for the filling, with no script run in between, so
    // the length fits the names.
    with_native_memory(vm, [&] { BuildMovieNameArray(vm, *result, ProjectMovieList()); });
}

void setWindowless_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    // The whole vector goes along, count cell included, because a call without arguments is a
    // valid request too.
    shell()->SetWindowShape(vm, args);
    *result = value_undefined();
}

void readProfile_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    *result = value_undefined();
    // The count is tested first, so args[2] is not read when the script passed fewer arguments.
    if (proc_arg_count(args) < 2 || !is_string(args[1]) || !is_string(args[2])) return;
    std::string section = ansi_of(vm, args[1]), entry = ansi_of(vm, args[2]), text;
    bool found = false;
    with_native_memory(vm, [&] { found = shell()->ReadProfile(section, entry, &text); });
    // An entry that exists but is empty answers undefined, the same as a missing one.
    if (found && !text.empty()) set_ansi(vm, result, text);
}

void writeProfile_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    *result = value_undefined();
    // The value, unlike the two names, may be of another type and is stored as its text: 12
    // becomes "12".
    if (proc_arg_count(args) < 3 || !is_string(args[1]) || !is_string(args[2])) return;
    std::string section = ansi_of(vm, args[1]), entry = ansi_of(vm, args[2]), text = ansi_of(vm, args[3]);
    with_native_memory(vm, [&] { shell()->WriteProfile(section, entry, text); });
}

void processMsg_call(ScriptVM*, ClassDescriptor*, void*, ScriptValue* result, ScriptValue*)
{
    *result = value_bool(shell()->ProcessMessages());
}

void getAdditionalFile_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    std::string path = proc_arg_count(args) >= 1 ? ansi_of(vm, args[1]) : std::string();
    std::string local;
    with_native_memory(vm, [&] { local = ExtractFromArchive(std::string(), path); });
    // Failure is null here, not undefined as in the folder and profile functions.
    if (local.empty()) *result = value_null();
    else set_ansi(vm, result, local);
}

void invoke_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    if (proc_arg_count(args) >= 1 && is_string(args[1])) {
        std::string name = ansi_of(vm, args[1]);
        with_native_memory(vm, [&] { shell()->RunScriptResource(name); });
    }
    *result = value_undefined();
}

// _call(name, object): the global function of that name with the object's
// slots 0 .. length-1 as its arguments. A missing or negative length, or
// anything but a plain object, calls nothing.
void call_call(ScriptVM* vm, ClassDescriptor*, void*, ScriptValue* result, ScriptValue* args)
{
    *result = value_undefined();
    if (proc_arg_count(args) < 2 || !is_string(args[1]) || args[2].tag != TagObject) return;
    ScriptObject* object = static_cast<ScriptObject*>(args[2].u.p);
    // Starting from undefined makes a failed lookup end at the integer test below, just as a
    // length of 1.5 does.
    ScriptValue length = value_undefined();
    object_get_property(vm, object, atom_intern(vm, "length"), &length);
    if (length.tag != TagInteger || length.u.i < 0) return;
    // Cell 0 holds the count: the vector needs length + 1 cells, which the
    // allocator refuses (Out of memory) when they cannot be had.
    const uint64_t count = uint64_t(length.u.i);
    // The call takes count + 1 as a 32-bit number; a count of 4294967295 would wrap it to 0.
    if (count >= UINT32_MAX) vm_raise_out_of_memory(vm);
    // Declared before roots, so the roots are dropped before the cells they point to are freed.
    std::unique_ptr<ScriptValue, void (*)(void*)> vector(
        static_cast<ScriptValue*>(vm_calloc(vm, size_t(count) + 1, sizeof(ScriptValue))), vm_free);
    const std::string name = ansi_of(vm, args[1]);
    ScriptValue* cells = vector.get();
    TemporaryRoots roots(vm);
    cells[0] = value_int(int64_t(count));
    for (uint64_t k = 1; k <= count; ++k) {
        cells[k] = value_undefined();
        roots.add(&cells[k]);  // the callee may drop them from the object
        // Slot k - 1 goes to cell k. With slots 'a' and 3 and a length of 3, the vector ends up as
        // 3, 'a', 3, undefined.
        object_get_by_key(vm, object, value_int(int64_t(k - 1)), &cells[k]);
    }
    vm_call_global(vm, name.c_str(), nullptr, uint32_t(count + 1), cells);
    *result = vm->result;
}

struct GlobalFunction {
    const char* name;
    ClassCallProc call;
};

// The names are what scripts see. The four URI procedures come from the included engine headers,
// the others are defined above.
const GlobalFunction kGlobals[] = {
    {"getMainWnd", getMainWnd_call},
    {"getAppDir", getAppDir_call},
    {"getMovies", getMovies_call},
    {"setWindowless", setWindowless_call},
    {"readProfile", readProfile_call},
    {"writeProfile", writeProfile_call},
    {"processMsg", processMsg_call},
    {"getAdditionalFile", getAdditionalFile_call},
    {"getExeName", getExeName_call},
    {"invoke", invoke_call},
    {"decodeURI", decodeURI_call},
    {"encodeURI", encodeURI_call},
    {"decodeURIComponent", decodeURIComponent_call},
    {"encodeURIComponent", encodeURIComponent_call},
    {"_call", call_call},
};

}  // namespace

void AppGlobals_Register(ScriptVM* vm)
{
    for (const GlobalFunction& global : kGlobals) {
        // Every function has a class of its own, which is why typeof answers "object" for it.
        ClassDescriptor* cls = class_define(vm);
        cls->call = global.call;
        class_bind_global(vm, cls, global.name);
    }
}
