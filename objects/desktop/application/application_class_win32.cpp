// Application: a class with no instance data. Its handler cells, the
// interpreter they belong to and the interval timers are process-wide; the
// cursor and the region-mode flag live with the main Flash window's state.
#include "objects/desktop/application/application_class.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ansi_text.h"
#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/calls.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/object.h"
#include "objects/desktop/application/application_rules.h"
#include "objects/desktop/application/interval_timers.h"
#include "objects/desktop/application/mask_region_win32.h"
#include "objects/desktop/application/settings_classes.h"
#include "objects/desktop/host_frame_win32.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/script_call_scope.h"
#include "objects/desktop/script_handler.h"
#include "objects/desktop/script_hooks_win32.h"
#include "player/app_archive.h"
#include "player/archive_source.h"
#include "player/file_system.h"
#include "player/flash_control_interface.h"
#include "player/movie_list.h"
#include "player/player_exceptions.h"
#include "player/player_paths.h"
#include "player/trace_log.h"
#include "player/work_folder.h"
#include "player/shell/flash_host_window.h"
#include "player/shell/movie_functions.h"

namespace {

// The order carries meaning: methods run up to M_ASSOCIATE, properties from M_CAPTURE_MOUSE to
// M_ON_MOVIE_LOADED, and toString is a method after both. Application_method and
// Application_property test these ranges, so a new member belongs inside its own block, with its
// name at the same position in kMemberNames.
enum Member {
    M_SET_DRAG_REGION, M_ABOUT, M_GET_BASE_PATH, M_SET_BASE_PATH, M_SET_INTERVAL, M_CLEAR_INTERVAL,
    M_TRACE_TO_FILE, M_SEND_MESSAGE, M_REGISTER_AS_METHODS, M_ASSOCIATE,
    M_CAPTURE_MOUSE, M_SET_FOCUS, M_CMD_LINE, M_CMD_ITEMS, M_CURSOR, M_TRACE_WND,
    M_APPEARANCE, M_SIZE_AND_POS, M_INTERACTION, M_BEHAVIOUR, M_SYS_TRAY, M_DRAG_DROP, M_CLIPBOARD, M_STATUS_BAR,
    M_STPM, M_IS_SCR, M_IS_PREVIEW, M_ON_GET_MOVIE, M_ON_GET_FLASH_PLAYER, M_ON_MOVIE_LOADED,
    M_TO_STRING, M_COUNT
};
// Matched to the enum by position. A name left out would shift the ones after it and leave a null
// pointer at the end for atom_intern.
const char* const kMemberNames[M_COUNT] = {
    "setDragRegion", "about", "getBasePath", "setBasePath", "setInterval", "clearInterval",
    "traceToFile", "sendMessage", "registerASMethods", "associate",
    "captureMouse", "setFocus", "cmdLine", "cmdItems", "cursor", "traceWnd",
    "Appearance", "SizeAndPos", "Interaction", "Behaviour", "SysTray", "dragdrop", "clipboard", "StatusBar",
    "_stpm", "isScr", "isPreview", "onGetMovie", "onGetFlashPlayer", "onMovieLoaded",
    "toString"};

// The globals that the settings and service objects' classes bind.
const char* ServiceGlobal(int member)
{
    // A null answer means that the member is not a service object. The property getter then leaves
    // its value undefined.
    switch (member) {
    case M_APPEARANCE: return "_Appearance_";
    case M_SIZE_AND_POS: return "_SizeAndPos_";
    case M_INTERACTION: return "_Interaction_";
    case M_BEHAVIOUR: return "_Behaviour_";
    case M_SYS_TRAY: return "_Tray_";
    case M_DRAG_DROP: return "_DragDrop_";
    case M_CLIPBOARD: return "_Clipboard_";
    case M_STATUS_BAR: return "_StatusBar_";
    default: return nullptr;
    }
}

// The class data: the member atoms first (class_member_index reads them),
// then the interpreter, so that its end is noticed when the data is freed.
struct ApplicationClassData {
    uint32_t atoms[M_COUNT];
    ScriptVM* vm;
};

// The handlers of the interpreter Application was last registered in.
enum Handler { H_GET_MOVIE, H_GET_FLASH_PLAYER, H_MOVIE_LOADED, H_COUNT };
// Built on first use and shared by the whole process, so registering in another interpreter takes
// the cells over.
HandlerCells& AppHandlers()
{
    static HandlerCells cells(H_COUNT);
    return cells;
}

// The interpreter pointer is read from the block, so timers and handlers are released first and
// the block is freed last.
void ApplicationClassData_Free(void* block)
{
    auto* data = static_cast<ApplicationClassData*>(block);
    ClearIntervalTimersOf(data->vm);
    AppHandlers().Release(data->vm);
    vm_free(data);
}

// Only functions are stored, and only by the interpreter the cells belong to.
void StoreHandler(ScriptVM* vm, Handler which, const ScriptValue& value)
{
    AppHandlers().Store(vm, which, value, false);
}

// Case does not matter: "Movies" matches "movies".
bool EqualsIgnoringCase(const std::string& a, const char* b) { return lstrcmpiA(a.c_str(), b) == 0; }

// Turns the exception for an unknown program folder into an empty string, which the callers here
// treat as having no folder.
std::string ProgramFolderOrEmpty()
{
    try {
        return GetExeFolder();
    } catch (const CKavBaseException&) {
        return std::string();
    }
}

// --- setDragRegion ----------------------------------------------------------

HRGN MaskFileRegion(const std::string& name)
{
    // The script gives the bare name: "round" means round.msk in the work folder. A file that is
    // not there gives a null region.
    const std::string path = GetTempFolderPath() + name + ".msk";
    return FileExists(path) ? CreateMaskFileRegion(path, nullptr) : nullptr;
}

// An edge past the 32-bit range stays at its end.
int ClampToInt(int64_t edge) { return int(std::clamp<int64_t>(edge, INT32_MIN, INT32_MAX)); }

void SetDragRegion(ScriptVM* vm, ScriptValue* args)
{
    // Stays null when the arguments fit neither form, and that null is still passed on to the
    // frame.
    HRGN region = nullptr;
    const int64_t count = proc_arg_count(args);
    // Four or more arguments are read as a rectangle, even if the first of them is a string.
    if (count >= 4) {
        int x = value_to_int32(vm, args[1]), y = value_to_int32(vm, args[2]);
        int w = value_to_int32(vm, args[3]), h = value_to_int32(vm, args[4]);
        // The script gives a width and a height, while the region wants right and bottom edges:
        // 10, 20, 100, 50 becomes 10, 20, 110, 70. The sums are made in 64 bits, so x = 2147483647
        // with a width of 1 stays at 2147483647 and does not wrap to a negative edge.
        region = CreateRectRgn(x, y, ClampToInt(int64_t(x) + w), ClampToInt(int64_t(y) + h));
    } else if (count >= 1 && args[1].tag == TagString) {
        region = MaskFileRegion(host_text_to_ansi(vm, args[1]));
    }
    // The frame gets the region and it is not deleted here afterwards. Without a frame nothing
    // else holds it, so it is freed at once.
    if (HostFrame* frame = MainHostFrame()) frame->SetFlashControlRegion(region);
    else if (region) DeleteObject(region);
}

// --- Base path --------------------------------------------------------------

// The attachments folder: the work folder's "_extra\" when the program
// carries an archive, else the program's folder; made when missing.
std::string AttachmentsFolder()
{
    std::string folder;
    bool carried = false;
    // A program file that cannot be opened counts as one without an archive.
    if (std::FILE* file = OpenFileForReading(OwnExecutablePath())) {
        FileSource source(file);
        ArchiveRoot root;
        carried = source.Valid() && LocateAppArchive(source, root);
        std::fclose(file);
    }
    folder = carried ? GetTempFolderPath() + "_extra\\" : ProgramFolderOrEmpty();
    if (folder.empty()) return folder;
    // A folder that can be neither found nor made gives an empty string, and the caller then keeps
    // the current base path.
    if (!IsDirectory(folder) && !MakeDirectory(folder)) return std::string();
    return folder;
}

void SetFlashBasePath(ScriptVM* vm, ScriptValue* args)
{
    // Every branch that finds no folder leaves this empty, and the test near the end then returns
    // without touching the control.
    std::string path;
    if (proc_arg_count(args) < 1) {
        path = ProgramFolderOrEmpty();
    } else if (args[1].tag != TagString) {
        return;
    } else {
        const std::string text = host_text_to_ansi(vm, args[1]);
        // The two keywords are compared before the text is tried as a folder, so a relative folder
        // called movies cannot be chosen by that bare name.
        if (EqualsIgnoringCase(text, "movies")) {
            // The first entry of kind 1 decides, and later movies in other folders have no say.
            for (const MovieEntry& entry : ProjectMovieList().entries)
                if (entry.kind == 1) {
                    path = GetPathFolder(entry.name);
                    break;
                }
        } else if (EqualsIgnoringCase(text, "attachments")) {
            path = AttachmentsFolder();
        } else if (IsDirectory(text)) {
            path = text;
        }
    }
    CShockwaveFlash* flash = MainFlashWindow();
    // The Flash window or its control may not exist yet. The request is then dropped, not kept for
    // later.
    if (path.empty() || !flash || !flash->control()) return;
    // The control takes a URL in wide characters, so the folder is converted twice. The temporary
    // string lives until the call has returned.
    FlashSetBase(flash->control(), classlib::AnsiToWide(FolderBaseUrl(path)).c_str());
}

void GetFlashBasePath(ScriptVM* vm, ScriptValue* result)
{
    *result = value_null();
    CShockwaveFlash* flash = MainFlashWindow();
    wchar_t* text = nullptr;
    // No window, no control, a failed call and a missing text all leave the null set above.
    if (!flash || !flash->control() || !FlashGetBase(flash->control(), &text) || !text) return;
    // On Windows wchar_t has 16 bits, so the units are copied one to one. The copy is made before
    // the control's text is freed.
    std::u16string base(text, text + std::wcslen(text));
    std::free(text);
    set_text(vm, result, base);
}

// --- associate --------------------------------------------------------------

bool SetClassesDefault(const std::string& key, const std::string& value)
{
    // Writes the unnamed default value of a key under HKEY_CLASSES_ROOT, creating the key if
    // needed, and answers whether both steps worked.
    HKEY handle = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size counts the closing NUL, as a REG_SZ value expects: "abc" is written as 4 bytes.
    LONG status = RegSetValueExA(handle, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 DWORD(value.size() + 1));
    // Closed before the status is looked at, so a failed write does not leak the key.
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

// The icon and the open command of the type are written before the extension is pointed at it. If
// either fails, the extension is left alone and does not lead to a half-made type.
void RegisterFileAssociation(const std::string& extension, const std::string& type_name)
{
    char program[MAX_PATH] = {};
    if (!GetModuleFileNameA(nullptr, program, MAX_PATH)) return;
    if (!SetClassesDefault(type_name + "\\DefaultIcon", std::string(program) + ",1")) return;
    if (!SetClassesDefault(type_name + "\\shell\\open\\command", std::string(program) + " \"%1\"")) return;
    char current[520] = {};
    // Goes in as the size of the buffer in bytes and comes back as the size of the value.
    LONG size = sizeof current;
    LONG status = RegQueryValueA(HKEY_CLASSES_ROOT, extension.c_str(), current, &size);
    current[sizeof current - 1] = '\0';
    // An extension that already names another type keeps it. If .abc stands for Other.File, that
    // stays; it is set when the value cannot be read, is empty or just repeats the extension.
    if (status != ERROR_SUCCESS || !current[0] || extension == current) SetClassesDefault(extension, type_name);
}

// --- Properties -------------------------------------------------------------

void SetCursorValue(ScriptVM* vm, const ScriptValue& value)
{
    FlashHostGlobals& g = FlashHostState();
    // Null drops the custom cursor. Values that are neither null nor a string are ignored.
    if (value.tag == TagNull) {
        if (g.customCursor) DestroyCursor(g.customCursor);
        g.customCursor = nullptr;
        return;
    }
    if (value.tag != TagString) return;
    const std::string path = host_text_to_ansi(vm, value);
    // The word is matched before any file is looked for, and the custom cursor stays stored.
    if (EqualsIgnoringCase(path, "hide")) {
        ShowCursor(FALSE);
        return;
    }
    ShowCursor(TRUE);
    HCURSOR cursor = LoadCursorFromFileA(path.c_str());
    // The path is tried as a file on disk first, and then as a name in the program's archive.
    if (!cursor) {
        const std::string extracted = ExtractFromArchive("", path);
        if (!extracted.empty()) cursor = LoadCursorFromFileA(extracted.c_str());
    }
    // A cursor that cannot be loaded leaves the old one in place, which is why the old one is
    // destroyed after this test and not before.
    if (!cursor) return;
    if (g.customCursor) DestroyCursor(g.customCursor);
    g.customCursor = cursor;
}

void CommandItemsArray(ScriptVM* vm, ScriptValue* out)
{
    host_text_array_from_ansi(vm, out, CommandLineItems(GetCommandLineA()));
}

int Application_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    const int member = class_member_index(cls, atom, M_COUNT);
    // Answers 0, not handled, for methods and for names outside the table. toString needs its own
    // test because it comes after the properties.
    if (member < M_CAPTURE_MOUSE || member == M_TO_STRING) return 0;
    if (set) {
        switch (member) {
        case M_CAPTURE_MOUSE:
            if (value_to_boolean(vm, *value)) {
                // Without a Flash window there is nothing to capture for, and the assignment has
                // no effect.
                if (HWND flash = MainFlashHwnd()) SetCapture(flash);
            } else {
                ReleaseCapture();
            }
            break;
        case M_SET_FOCUS:
            // Assigning false does nothing: the focus is taken here but not given away.
            if (value_to_boolean(vm, *value))
                if (HWND flash = MainFlashHwnd()) SetFocus(flash);
            break;
        case M_CURSOR: SetCursorValue(vm, *value); break;
        case M_STPM: FlashHostState().regionMode = value_to_boolean(vm, *value) != 0; break;
        case M_ON_GET_MOVIE: StoreHandler(vm, H_GET_MOVIE, *value); break;
        case M_ON_GET_FLASH_PLAYER: StoreHandler(vm, H_GET_FLASH_PLAYER, *value); break;
        case M_ON_MOVIE_LOADED: StoreHandler(vm, H_MOVIE_LOADED, *value); break;
        default: break;  // read-only
        }
        // A write to a read-only member also counts as handled, so it is dropped without an error.
        return 1;
    }
    *value = value_undefined();
    switch (member) {
    case M_CAPTURE_MOUSE: {
        // The window is tested as well, because GetCapture answers null when nothing is captured,
        // and null would equal a missing window.
        HWND flash = MainFlashHwnd();
        *value = value_bool(flash && GetCapture() == flash);
        break;
    }
    case M_SET_FOCUS: {
        // The same test as for captureMouse: with no window and no focus, two nulls would compare
        // as equal.
        HWND flash = MainFlashHwnd();
        *value = value_bool(flash && GetFocus() == flash);
        break;
    }
    case M_CMD_LINE: host_text_from_ansi(vm, value, GetCommandLineA()); break;
    case M_CMD_ITEMS: CommandItemsArray(vm, value); break;
    case M_TRACE_WND: *value = value_null(); break;
    case M_STPM: *value = value_bool(FlashHostState().regionMode); break;
    case M_IS_SCR:
    // Both are constants in this player.
    case M_IS_PREVIEW: *value = value_bool(false); break;
    case M_ON_GET_MOVIE:
    case M_ON_GET_FLASH_PLAYER:
    case M_ON_MOVIE_LOADED: {
        const Handler which = member == M_ON_GET_MOVIE ? H_GET_MOVIE
                              : member == M_ON_GET_FLASH_PLAYER ? H_GET_FLASH_PLAYER
                                                                 : H_MOVIE_LOADED;
        ScriptValue handler = AppHandlers().Get(which);
        // A cell without a function reads as undefined.
        if (handler.tag == TagFunction) *value = handler;
        break;
    }
    default:
        // Looked up by name at each read, not stored at registration, because some of these
        // classes are registered after Application.
        if (const char* global = ServiceGlobal(member)) *value = vm_global(vm, global);
        break;  // cursor is write-only
    }
    return 1;
}

// --- Methods ----------------------------------------------------------------

void SetInterval(ScriptVM* vm, ScriptValue* args, ScriptValue* result)
{
    *result = value_int(0);
    // Arguments that fit no form leave the answer at 0, and no timer is started.
    const IntervalForm match = MatchIntervalForm(args);
    if (!match.form) return;
    std::string method;
    // Form 2 is an object with a method name in the second argument. The other form has no name,
    // and a null is passed on in its place.
    if (match.form == 2) method = host_text_to_ansi(vm, args[2]);
    // The extra arguments run from first_extra to the last one. With 5 arguments and first_extra 3
    // these are cells 3, 4 and 5, so 5 - 3 + 1 = 3. A negative result is passed on as 0.
    const int64_t extra = proc_arg_count(args) - match.first_extra + 1;
    const uint32_t id = StartIntervalTimer(vm, args[1], match.form == 2 ? method.c_str() : nullptr, match.period,
                                           args + match.first_extra, extra > 0 ? extra : 0);
    *result = value_int(id);
}

void SendMessageMember(ScriptValue* args, ScriptValue* result)
{
    const int64_t count = proc_arg_count(args);
    // The window and the message must both be integers. Otherwise nothing is sent and the answer
    // stays undefined.
    if (count < 2 || args[1].tag != TagInteger || args[2].tag != TagInteger) return;
    // Both parameters are optional. One that is missing or not an integer is sent as 0, so text
    // cannot be passed this way.
    WPARAM wparam = count >= 3 && args[3].tag == TagInteger ? WPARAM(args[3].u.i) : 0;
    LPARAM lparam = count >= 4 && args[4].tag == TagInteger ? LPARAM(args[4].u.i) : 0;
    // Just the low 32 bits are used, which is the significant part of a window handle, also in a
    // 64-bit program.
    HWND window = reinterpret_cast<HWND>(uintptr_t(uint32_t(args[1].u.i)));
    // SendMessageA waits for the window procedure, so the script stands still until the window has
    // answered.
    LRESULT answer = SendMessageA(window, UINT(args[2].u.i), wparam, lparam);
    *result = value_int(int64_t(answer));
}

int Application_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result,
                       ScriptValue* args)
{
    const int member = class_member_index(cls, atom, M_COUNT);
    // Properties answer 0 here, so that they are not taken for methods. toString is let through by
    // name.
    if (member < 0 || (member > M_ASSOCIATE && member != M_TO_STRING)) return 0;
    *result = value_undefined();
    const int64_t count = proc_arg_count(args);
    switch (member) {
    case M_TO_STRING: string_from_cstr(vm, result, "[object Application]"); break;
    case M_SET_DRAG_REGION: SetDragRegion(vm, args); break;
    case M_ABOUT:
        // Posted, not sent, so the script goes on without waiting for the dialog.
        if (HWND main = GetMainHwnd()) PostMessageA(main, WM_SYSCOMMAND, kSysCmdAbout, 0);
        break;
    case M_GET_BASE_PATH: GetFlashBasePath(vm, result); break;
    case M_SET_BASE_PATH: SetFlashBasePath(vm, args); break;
    case M_SET_INTERVAL: SetInterval(vm, args, result); break;
    case M_CLEAR_INTERVAL:
        // An id that is not an integer is ignored.
        if (count >= 1 && args[1].tag == TagInteger) ClearIntervalTimer(uint32_t(args[1].u.i));
        break;
    case M_TRACE_TO_FILE:
        // A call without a name, or with something other than a string, closes the trace file.
        if (count >= 1 && args[1].tag == TagString) OpenTraceFile(host_text_to_ansi(vm, args[1]));
        else CloseTraceFile();
        break;
    case M_SEND_MESSAGE: SendMessageMember(args, result); break;
    case M_REGISTER_AS_METHODS:
        // Arguments start at cell 1. One that is not a string is skipped, and the rest are still
        // defined.
        for (int64_t i = 1; i <= count; ++i)
            if (args[i].tag == TagString) DefineFlashFunction(vm, host_text_to_ansi(vm, args[i]).c_str());
        break;
    case M_ASSOCIATE:
        if (count >= 2 && args[1].tag == TagString && args[2].tag == TagString)
            RegisterFileAssociation(host_text_to_ansi(vm, args[1]), host_text_to_ansi(vm, args[2]));
        break;
    default: break;
    }
    // Known methods count as handled even when their arguments were refused.
    return 1;
}

// Calling or constructing Application answers the class object itself, so
// that a discarded value cannot take the timers with it when collected.
void Application_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue*)
{
    class_object_of(vm, cls, "Application", result);
}
void Application_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    class_object_of(vm, cls, "Application", result);
}

// The timers end with the class object, while the handler cells stay until the class data is
// freed.
void Application_delete(ClassDescriptor* cls, void*) { ClearIntervalTimersOf(cls->vm); }

}  // namespace

void Application_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    auto* data = static_cast<ApplicationClassData*>(vm_calloc(vm, 1, sizeof(ApplicationClassData)));
    data->vm = vm;
    cls->class_data = data;
    cls->free_class_data = ApplicationClassData_Free;
    // The position in this table is the Member value, and that is how an atom leads back to its
    // enum entry.
    for (int i = 0; i < M_COUNT; ++i) data->atoms[i] = atom_intern(vm, kMemberNames[i]);
    cls->call = Application_call;
    cls->construct = Application_construct;
    cls->method = Application_method;
    cls->property = Application_property;
    cls->destroy = Application_delete;

    // Ties the handler cells to this interpreter, so handlers set from now on are its own.
    AppHandlers().Reset(vm);
    class_bind_global(vm, cls, "Application");
    Appearance_Register(vm);
    SizeAndPos_Register(vm);
    Interaction_Register(vm);
    Behaviour_Register(vm);
    // The SysTray, DragDrop, Clipboard and StatusBar objects follow in the
    // registration list.
}

// --- The shell's hooks ------------------------------------------------------

bool CallOnGetMovie(std::string& path)
{
    ScriptVM* vm = AppHandlers().vm();
    // Keeps hold of the object given to the handler, because the answer is read from it after the
    // call.
    ScriptValue request = value_undefined();
    std::string answer;
    bool answered = false;
    ScriptCallScope running;
    CallScriptHandler(
        vm, AppHandlers().Get(H_GET_MOVIE),
        [&](HandlerCall& call) {
            // The object is created straight into the argument cell of the call, and request is a
            // second reference to it.
            ScriptValue* cell = call.Next();
            *cell = value_object(object_new(vm));
            request = *cell;
        },
        [&](HandlerCall&, const ScriptValue& result) {
            // The handler has to do two things: return something true and store a string in the
            // object's value. With value = "b.swf" and return true, the path becomes "b.swf"; if
            // either is missing, there is no answer.
            if (!value_to_boolean(vm, result)) return;
            ScriptValue text;
            if (!object_get_property(vm, request.u.o, atom_intern(vm, "value"), &text) || text.tag != TagString)
                return;
            answer = host_text_to_ansi(vm, text);
            answered = true;
        });
    // The caller's path is changed when there is an answer and otherwise keeps what it held.
    if (answered) path = answer;
    return answered;
}

void FireOnMovieLoaded(const std::string& path)
{
    ScriptVM* vm = AppHandlers().vm();
    ScriptCallScope running;
    // The handler gets the path as its single argument. No result function is given, so whatever
    // it returns has no effect.
    CallScriptHandler(vm, AppHandlers().Get(H_MOVIE_LOADED),
                      [&](HandlerCall& call) { host_text_from_ansi(vm, call.Next(), path); });
}
