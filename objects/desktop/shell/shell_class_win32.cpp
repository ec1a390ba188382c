// Shell is a static class: its global is the class object, which carries
// every method. It has no properties: reads give undefined, writes are
// dropped. Failures answer null, false or nothing; Shell raises no errors.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/object.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/setting_change_win32.h"
#include "objects/desktop/shell/shell_classes.h"
#include "objects/desktop/shell/shell_rules.h"
#include "objects/desktop/system_folders_win32.h"
#include "objects/desktop/window/window_object.h"
#include "player/console_command.h"

namespace {

// The values index kMemberNames and are the cases of Shell_method, so a new member needs an entry
// at the same place in both lists.
enum ShellMember {
    MEMBER_RUN, MEMBER_RUN_AND_WAIT, MEMBER_RUN_CONSOLE, MEMBER_OPEN, MEMBER_EXPLORE, MEMBER_PRINT,
    MEMBER_FIND_EXECUTABLE, MEMBER_GET_SPECIAL_FOLDER, MEMBER_ADD_TO_RECENT_DOCS, MEMBER_CLEAR_RECENT_DOCS,
    MEMBER_EMPTY_RECYCLE_BIN, MEMBER_GET_ENVIRONMENT_STRINGS, MEMBER_GET_ENVIRONMENT_VARIABLE,
    MEMBER_SET_ENVIRONMENT_VARIABLE, MEMBER_DEL_ENVIRONMENT_VARIABLE, MEMBER_EXPAND_ENVIRONMENT_STRINGS,
    MEMBER_SET_DESKTOP_WALLPAPER, MEMBER_SETTING_CHANGE, MEMBER_GET_FILE_VERSION_INFO, MEMBER_COUNT
};
const char* const kMemberNames[MEMBER_COUNT] = {
    "run", "runAndWait", "runConsole", "open", "explore", "print", "findExecutable", "getSpecialFolder",
    "addToRecentDocs", "clearRecentDocs", "emptyRecycleBin", "getEnvironmentStrings", "getEnvironmentVariable",
    "setEnvironmentVariable", "delEnvironmentVariable", "expandEnvironmentStrings", "setDesktopWallpaper",
    "settingChange", "getFileVersionInfo",
};

constexpr DWORD kIdleWait = 10000;        // ms a started program gets to become idle

// Optional string arguments go to the system as null when absent.
const char* optional(const std::string& text, bool present) { return present ? text.c_str() : nullptr; }

// A path argument: a string shorter than MAX_PATH. The system's shell calls
// copy paths into MAX_PATH buffers of their own; a longer text fails here
// (a shortened path would name another file).
bool path_argument(ScriptVM* vm, ScriptValue* args, int64_t k, std::string* path)
{
    return host_text_argument(vm, args, k, path) && path->size() < MAX_PATH;
}

// Takes only values tagged as integers and does not convert: a numeric string or a fraction counts
// as not given, and *value keeps what the caller put there.
bool int_arg(ScriptValue* args, int64_t k, int* value)
{
    ScriptValue arg = proc_arg(args, k);
    if (arg.tag != TagInteger) return false;
    *value = int(arg.u.i);
    return true;
}

// ---- programs -----------------------------------------------------------------

// Starts the command line (argument 1, a string) with the optional show
// command, position and size; the caller closes the handles.
bool start_process(ScriptVM* vm, ScriptValue* args, PROCESS_INFORMATION* process)
{
    // args[1] is read without a check because both callers have already tested that it is a
    // string.
    std::string command = host_text_to_ansi(vm, args[1]);
    if (command.size() >= kMaxConsoleCommand) {
        // Sets the last error by hand, so a caller that reports GetLastError sees an overlong
        // command line the same way as a failure of CreateProcessA.
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return false;
    }
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    int show = 0, x = 0, y = 0, width = 0, height = 0;
    // The system ignores a startup field unless its flag is set, so each flag goes on only
    // together with its value; otherwise the program's own defaults apply.
    if (int_arg(args, 2, &show)) {
        startup.dwFlags |= STARTF_USESHOWWINDOW;
        startup.wShowWindow = WORD(show);
    }
    // Position and size count only as complete pairs: with an x but no integer y, the flag stays
    // off and the system places the window.
    if (int_arg(args, 3, &x) && int_arg(args, 4, &y)) {
        startup.dwFlags |= STARTF_USEPOSITION;
        startup.dwX = DWORD(x);
        startup.dwY = DWORD(y);
    }
    if (int_arg(args, 5, &width) && int_arg(args, 6, &height)) {
        startup.dwFlags |= STARTF_USESIZE;
        startup.dwXSize = DWORD(width);
        startup.dwYSize = DWORD(height);
    }
    std::vector<char> line;  // the call may write into the command line
    // The range includes the terminator, so "calc" fills five chars.
    with_native_memory(vm, [&] { line.assign(command.c_str(), command.c_str() + command.size() + 1); });
    // With no application name given, the system takes the program from the first part of the
    // command line. The started program inherits no handles.
    return CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                          &startup, process) != 0;
}

// Window enumeration callback: TRUE goes on to the next window, FALSE stops. It takes the first
// window that has no parent or owner and is not a popup, which skips dialogs and tool windows of
// that kind. When none fits, the caller's handle stays null.
BOOL CALLBACK find_main_window(HWND window, LPARAM found)
{
    if (GetParent(window) || (GetWindowLongA(window, GWL_STYLE) & WS_POPUP)) return TRUE;
    *(HWND*)found = window;
    return FALSE;
}

// The answer is a Window object for the started program's main window. It is null when the start
// fails, but also when the program runs and shows no suitable window.
void run(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    if (proc_arg(args, 1).tag != TagString) return;
    PROCESS_INFORMATION process = {};
    if (!start_process(vm, args, &process)) {
        host_put_system_error(vm, GetLastError());
        return;
    }
    // CreateProcessA returns before the new program has made its windows, so the search below
    // would come too early without this wait. After the ten seconds, or when the program has no
    // message queue to wait for, the search goes ahead with whatever exists.
    WaitForInputIdle(process.hProcess, kIdleWait);
    HWND window = nullptr;
    // Only windows of the program's first thread are looked at.
    EnumThreadWindows(process.dwThreadId, find_main_window, (LPARAM)&window);
    // Closing the handles does not end the program; it only gives up our hold on it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (window) Window_Wrap(vm, result, window);
}

// Waits without a time limit for the process to end. Messages other
// threads and programs send to our windows are answered meanwhile (a child
// that broadcasts would otherwise wait for us while we wait for it); nothing
// posted is taken, so no timer or fscommand script runs under the waiting
// script.
void wait_for_process(HANDLE process)
{
    for (;;) {
        // With one handle, WAIT_OBJECT_0 means the process ended and WAIT_OBJECT_0 + 1 means a
        // sent message is waiting. Any other value, WAIT_FAILED included, also leaves the loop, so
        // a bad handle cannot make it spin.
        const DWORD woken = MsgWaitForMultipleObjects(1, &process, FALSE, INFINITE, QS_SENDMESSAGE);
        if (woken != WAIT_OBJECT_0 + 1) return;  // ended, or the wait failed
        MSG msg;
        // Peeking is what delivers waiting sent messages to their window procedures. The filter
        // and PM_NOREMOVE leave posted messages in the queue, and msg itself is not used.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void run_and_wait(ScriptVM* vm, ScriptValue* args)
{
    if (proc_arg(args, 1).tag != TagString) return;
    // Remembered before the start, because the new program usually takes the focus for its own
    // window.
    HWND focus = GetFocus();
    PROCESS_INFORMATION process = {};
    if (!start_process(vm, args, &process)) return;
    wait_for_process(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    // The main window comes to the front first, then the focus goes back to the control that had
    // it, unless it is already there.
    if (HWND main = GetMainHwnd()) SetForegroundWindow(main);
    if (focus && GetFocus() != focus) SetFocus(focus);
}

// Without a usable command the result is left as it is; Shell_method sets it to null before the
// call.
void run_console(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    std::string command;
    if (!host_text_argument(vm, args, 1, &command)) return;
    std::string output;
    with_native_memory(vm, [&] { output = RunConsoleCommand(command); });
    host_text_from_ansi(vm, result, output);
}

// open, explore and print: the file, then the folder and the parameters
// (both optional), each passed to the system as its own argument.
void shell_execute(ScriptVM* vm, const char* verb, ScriptValue* args)
{
    std::string file, directory, parameters;
    if (!path_argument(vm, args, 1, &file)) return;
    // The flags keep an absent argument apart from an empty one: absent goes to the system as
    // null, empty as an empty string.
    const bool has_directory = host_text_argument(vm, args, 2, &directory);
    const bool has_parameters = host_text_argument(vm, args, 3, &parameters);
    // The folder is a path and held to MAX_PATH; the parameters may be as long as a command line.
    // Text over its limit cancels the call rather than being cut.
    if ((has_directory && directory.size() >= MAX_PATH) || parameters.size() >= kMaxConsoleCommand) return;
    ShellExecuteA(GetMainHwnd(), verb, file.c_str(), optional(parameters, has_parameters),
                  optional(directory, has_directory), SW_SHOWNORMAL);
}

void find_executable(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    std::string file;
    if (!path_argument(vm, args, 1, &file)) return;
    char program[MAX_PATH] = "";
    // The returned handle is really a status: values up to 32 are error codes, above that the
    // program was found.
    if ((INT_PTR)FindExecutableA(file.c_str(), nullptr, program) > 32) host_text_from_ansi(vm, result, program);
}

// ---- folders ------------------------------------------------------------------

bool csidl_folder(int csidl, std::string* path)
{
    LPITEMIDLIST list = nullptr;
    // The shell allocates the item list, so it is freed below whether or not it turns into a path.
    // Virtual folders have a list but no place in the file system; for them the path call fails
    // and the answer is false.
    if (FAILED(SHGetSpecialFolderLocation(nullptr, csidl, &list)) || !list) return false;
    char buffer[MAX_PATH] = "";
    const bool found = SHGetPathFromIDListA(list, buffer) != 0;
    FreeItemList(list);
    if (found) *path = buffer;
    return found;
}

// The variable's value; false when it is missing or empty.
bool environment_variable(const char* name, std::string* value)
{
    // The sizing call counts the terminator and the second call does not: for "C:\T" they give 5
    // and 4. A length that reaches size therefore means the value no longer fitted. An empty value
    // gives 1 and then 0, and so counts as missing.
    DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
    if (size == 0) return false;
    std::vector<char> buffer(size);
    DWORD length = GetEnvironmentVariableA(name, buffer.data(), size);
    if (length == 0 || length >= size) return false;  // gone or grown in between
    value->assign(buffer.data(), length);
    return true;
}

bool program_files_from_registry(std::string* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\microsoft\\windows\\currentversion", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS)
        return false;
    char buffer[MAX_PATH] = "";
    // One byte is held back because a registry string need not be stored with a terminator.
    DWORD size = sizeof buffer - 1, type = 0;
    LONG status = RegQueryValueExA(key, "ProgramFilesDir", nullptr, &type, (BYTE*)buffer, &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    // After the query, size is the number of bytes read, at most 259 here, so the terminator goes
    // right behind them and stays inside the 260-byte buffer.
    buffer[size < sizeof buffer ? size : sizeof buffer - 1] = 0;
    *path = buffer;
    return true;
}

bool special_folder(const SpecialFolder& folder, std::string* path)
{
    // The folder entry names the way to find its path, and the first source that works wins. A
    // source without a case here ends as false, which the script sees as null.
    switch (folder.source) {
    case SpecialFolderSource::Csidl: return csidl_folder(folder.csidl, path);
    case SpecialFolderSource::Windows: return ReadWindowsFolder(path);
    case SpecialFolderSource::System: return ReadSystemFolder(path);
    case SpecialFolderSource::Temp:
        // An empty variable counts as missing, so an empty TMP falls through to TEMP, and the
        // Windows folder is the last resort.
        return environment_variable("TMP", path) || environment_variable("TEMP", path) || ReadWindowsFolder(path);
    case SpecialFolderSource::ProgramFiles:
        return environment_variable("ProgramFiles", path) || program_files_from_registry(path);
    default: return false;
    }
}

void get_special_folder(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    std::string name, path;
    if (!host_text_argument(vm, args, 1, &name)) return;
    bool found = false;
    with_native_memory(vm, [&] { found = special_folder(SpecialFolderByName(name), &path); });
    if (found) host_text_from_ansi(vm, result, path);
}

void empty_recycle_bin()
{
    // The function is looked up at run time, so a system without it does nothing here instead of
    // failing to load the program. FreeLibrary pairs with this load.
    HMODULE shell = LoadLibraryA("Shell32.dll");
    if (!shell) return;
    typedef HRESULT(WINAPI * EmptyProc)(HWND, LPCSTR, DWORD);
    if (EmptyProc empty = (EmptyProc)(void*)GetProcAddress(shell, "SHEmptyRecycleBinA"))
        empty(GetMainHwnd(), nullptr, 0);
    FreeLibrary(shell);
}

// ---- the environment ------------------------------------------------------------

// The ANSI block (the header maps the plain name to the wide call).
#undef GetEnvironmentStrings
// With the macro removed, the name is the real export that returns the ANSI block, which is why it
// is freed with FreeEnvironmentStringsA.
char* ansi_environment_block() { return GetEnvironmentStrings(); }

void environment_names(ScriptVM* vm, ScriptValue* result)
{
    *result = value_null();
    char* block = ansi_environment_block();
    if (!block) return;
    std::vector<std::string> names;
    bool ok = true;
    // The exception is turned into a flag so that the system's block is freed on both paths before
    // the script error is raised.
    try {
        names = EnvironmentNames(block);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    FreeEnvironmentStringsA(block);
    if (!ok) vm_raise_out_of_memory(vm);
    host_text_array_from_ansi(vm, result, names);
}

void get_environment_variable(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    std::string name, value;
    if (!host_text_argument(vm, args, 1, &name)) return;
    bool found = false;
    // As environment_variable treats empty as missing, the script gets null for a variable that is
    // set to an empty string.
    with_native_memory(vm, [&] { found = environment_variable(name.c_str(), &value); });
    if (found) host_text_from_ansi(vm, result, value);
}

void set_environment_variable(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    *result = value_bool(false);
    std::string name;
    // The count guards the read of args[2]. The value may be of any type and is converted to text,
    // while the name must pass as a text argument.
    if (proc_arg_count(args) < 2 || !host_text_argument(vm, args, 1, &name)) return;
    std::string value = host_text_to_ansi(vm, args[2]);
    *result = value_bool(SetEnvironmentVariableA(name.c_str(), value.c_str()) != 0);
}

void del_environment_variable(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    *result = value_bool(false);
    std::string name;
    if (!host_text_argument(vm, args, 1, &name)) return;
    *result = value_bool(SetEnvironmentVariableA(name.c_str(), nullptr) != 0);
}

void expand_environment_strings(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    std::string text;
    if (!host_text_argument(vm, args, 1, &text)) return;
    DWORD size = ExpandEnvironmentStringsA(text.c_str(), nullptr, 0);
    if (size == 0) return;
    std::vector<char> buffer;
    with_native_memory(vm, [&] { buffer.resize(size + 1); });
    DWORD needed = ExpandEnvironmentStringsA(text.c_str(), buffer.data(), size);
    if (needed == 0 || needed > size) return;  // a variable grew in between
    buffer[size] = 0;
    host_text_from_ansi(vm, result, buffer.data());
}

// ---- the desktop ----------------------------------------------------------------

void set_desktop_wallpaper(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    *result = value_bool(false);
    std::string path;
    if (!path_argument(vm, args, 1, &path)) return;
    UINT flags = 0;
    if (proc_arg_count(args) < 2 || value_to_boolean(vm, args[2])) flags |= SPIF_UPDATEINIFILE;
    if (proc_arg_count(args) < 3 || value_to_boolean(vm, args[3])) flags |= SPIF_SENDWININICHANGE;
    *result = value_bool(SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, (void*)path.c_str(), flags) != 0);
}

// ---- version resources ------------------------------------------------------------

void put_member(ScriptVM* vm, ScriptObject* object, const char* member, const ScriptValue& value)
{
    object_put_property(vm, object, atom_intern(vm, member), value);
}

void file_version_info(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    *result = value_null();
    std::string file;
    if (!path_argument(vm, args, 1, &file)) return;
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    if (size == 0) return;
    std::vector<char> data;
    with_native_memory(vm, [&] { data.resize(size); });
    if (!GetFileVersionInfoA(file.c_str(), 0, size, data.data())) return;

    TemporaryRoots roots(vm);
    *result = value_object(object_new(vm));
    roots.add(result);
    ScriptObject* info = result->u.o;
    void* block = nullptr;
    UINT length = 0;
    if (VerQueryValueA(data.data(), "\\", &block, &length) && length == sizeof(VS_FIXEDFILEINFO)) {
        const VS_FIXEDFILEINFO* fixed = (const VS_FIXEDFILEINFO*)block;
        put_member(vm, info, "fileVersionNum", value_int(VersionNumber(fixed->dwFileVersionMS, fixed->dwFileVersionLS)));
        put_member(vm, info, "productVersionNum",
                   value_int(VersionNumber(fixed->dwProductVersionMS, fixed->dwProductVersionLS)));
    }
    if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &block, &length) || length < 4) return;
    const WORD* first = (const WORD*)block;  // language, code page
    const uint32_t translation = uint32_t(first[0]) << 16 | first[1];
    put_member(vm, info, "translation", value_int(translation));
    ScriptValue text = value_undefined();
    roots.add(&text);
    for (const VersionStringKey& key : kVersionStringKeys) {
        std::string path = VersionStringPath(translation, key.key);
        char* value = nullptr;
        UINT chars = 0;
        std::string found;
        if (VerQueryValueA(data.data(), path.c_str(), (void**)&value, &chars) && value) {
            // The reported length counts the terminator; the text ends at the
            // first NUL within it.
            size_t n = 0;
            while (n < chars && value[n]) n++;
            found.assign(value, n);
        }
        host_text_from_ansi(vm, &text, found);
        put_member(vm, info, key.member, text);
    }
}

// ---- the class ------------------------------------------------------------------

int Shell_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue* args)
{
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object Shell]");
        return 1;
    }
    const int member = class_member_index(cls, atom, MEMBER_COUNT);
    if (member < 0) return 0;
    *result = value_undefined();
    std::string text;
    switch (member) {
    case MEMBER_RUN: run(vm, args, result); break;
    case MEMBER_RUN_AND_WAIT: run_and_wait(vm, args); break;
    case MEMBER_RUN_CONSOLE:
        *result = value_null();
        run_console(vm, args, result);
        break;
    case MEMBER_OPEN: shell_execute(vm, "open", args); break;
    case MEMBER_EXPLORE: shell_execute(vm, "explore", args); break;
    case MEMBER_PRINT: shell_execute(vm, "print", args); break;
    case MEMBER_FIND_EXECUTABLE: find_executable(vm, args, result); break;
    case MEMBER_GET_SPECIAL_FOLDER: get_special_folder(vm, args, result); break;
    case MEMBER_ADD_TO_RECENT_DOCS:
        if (path_argument(vm, args, 1, &text)) SHAddToRecentDocs(SHARD_PATHA, text.c_str());
        break;
    case MEMBER_CLEAR_RECENT_DOCS: SHAddToRecentDocs(SHARD_PATHA, nullptr); break;
    case MEMBER_EMPTY_RECYCLE_BIN: empty_recycle_bin(); break;
    case MEMBER_GET_ENVIRONMENT_STRINGS: environment_names(vm, result); break;
    case MEMBER_GET_ENVIRONMENT_VARIABLE: get_environment_variable(vm, args, result); break;
    case MEMBER_SET_ENVIRONMENT_VARIABLE: set_environment_variable(vm, args, result); break;
    case MEMBER_DEL_ENVIRONMENT_VARIABLE: del_environment_variable(vm, args, result); break;
    case MEMBER_EXPAND_ENVIRONMENT_STRINGS: expand_environment_strings(vm, args, result); break;
    case MEMBER_SET_DESKTOP_WALLPAPER: set_desktop_wallpaper(vm, args, result); break;
    case MEMBER_SETTING_CHANGE: BroadcastSettingChange(); break;
    default: file_version_info(vm, args, result); break;  // MEMBER_GET_FILE_VERSION_INFO
    }
    return 1;
}

// Every name is claimed: reads give undefined, writes are dropped.
int Shell_property(ScriptVM*, ClassDescriptor*, void*, uint32_t, int set, ScriptValue* value)
{
    if (!set) *value = value_undefined();
    return 1;
}

}  // namespace

void Shell_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, kMemberNames, MEMBER_COUNT);
    cls->call = HostObject_CallEmpty;
    cls->method = Shell_method;
    cls->property = Shell_property;
    cls->construct = HostObject_NewEmpty;
    class_bind_global(vm, cls, "Shell");
}
