// Shortcut edits shell link files (.lnk), URLShortcut internet shortcut
// files (.url), through the shell's COM objects. An instance holds the
// object and the path it was opened with; `save` writes it back there.
#include <windows.h>
#include <shlobj.h>
#include <intshcut.h>  // after the COM headers it builds on

#include <memory>
#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/hotkey_text.h"
#include "objects/desktop/shell/shell_classes.h"
#include "objects/desktop/shell/shell_rules.h"
#include "objects/desktop/system_folders_win32.h"

namespace {

// The shell's own class and interface ids.
const CLSID kShellLinkClass = {0x00021401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID kShellLinkA = {0x000214EE, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const CLSID kInternetShortcutClass = {0xFBF23B40, 0xE3F0, 0x101B, {0x84, 0x88, 0x00, 0xAA, 0x00, 0x3E, 0x56, 0xF8}};
const IID kUniformResourceLocatorA = {0xFBF23B80, 0xE3F0, 0x101B, {0x84, 0x88, 0x00, 0xAA, 0x00, 0x3E, 0x56, 0xF8}};
const IID kPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The order must match kLinkMembers, because class_member_index answers a position in the interned
// list and the code compares it with these values.
enum LinkMember {
    MEMBER_ARGUMENTS, MEMBER_DESCRIPTION, MEMBER_FULL_NAME, MEMBER_HOT_KEY, MEMBER_ICON_LOCATION,
    MEMBER_TARGET_PATH, MEMBER_WINDOW_STYLE, MEMBER_WORKING_DIRECTORY, MEMBER_SAVE, MEMBER_COUNT
};
const char* const kLinkMembers[MEMBER_COUNT] = {
    "arguments", "description", "fullName", "hotKey", "iconLocation", "targetPath", "windowStyle",
    "workingDirectory", "save",
};
// Paired by position with kUrlMembers in the same way.
enum UrlMember { URL_MEMBER_URL, URL_MEMBER_SAVE, URL_MEMBER_COUNT };
const char* const kUrlMembers[URL_MEMBER_COUNT] = {"url", "save"};

constexpr size_t kTextBuffer = 4096;
constexpr size_t kMaxPath = 260;
constexpr size_t kMaxUrl = 2084;  // the system's INTERNET_MAX_URL_LENGTH with its terminator

// Instance data of both classes: an IShellLinkA or an
// IUniformResourceLocatorA, and the file's path (ANSI).
struct LinkData {
    // An owned reference, null until the COM object has been created. The url flag tells which of
    // the two interfaces it really is.
    IUnknown* object = nullptr;
    std::string path;
    bool url = false;
    ~LinkData()
    {
        if (object) object->Release();
    }
};

// Neither cast is checked: link_of is valid only where url is false, url_of only where it is true.
// Each class has its own property handler, which keeps the two apart.
IShellLinkA* link_of(void* instance) { return (IShellLinkA*)((LinkData*)instance)->object; }
IUniformResourceLocatorA* url_of(void* instance) { return (IUniformResourceLocatorA*)((LinkData*)instance)->object; }

// The path as the file interfaces take it: UTF-16 through the ANSI code
// page. Longer paths than the interfaces' 260 characters give an empty
// text, which loads and saves nothing (a shortened path would name
// another file).
std::wstring wide_path(const std::string& path)
{
    wchar_t wide[kMaxPath];
    // The length -1 makes the call convert and count the terminator too, hence n - 1 below. A path
    // of 259 single-byte characters still fits; when the buffer is too small the call returns 0.
    int n = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, kMaxPath);
    return n > 0 ? std::wstring(wide, size_t(n - 1)) : std::wstring();
}

// QueryInterface adds a reference, so the caller must release the result. Null means the object
// offers no file interface.
IPersistFile* persist_file(IUnknown* object)
{
    IPersistFile* file = nullptr;
    if (FAILED(object->QueryInterface(kPersistFile, (void**)&file))) return nullptr;
    return file;
}

// Creates the COM object, loads the file if it can and binds the instance to the script object.
// The result is null from the start and changes only at class_bind, so a path that is not a string
// or a failed creation leaves the script with null.
void construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result, bool url)
{
    *result = value_null();
    ScriptValue path = proc_arg(args, 1);
    if (path.tag != TagString) return;
    std::unique_ptr<LinkData> self;
    with_native_memory(vm, [&] { self.reset(new LinkData); });
    self->url = url;
    self->path = host_text_to_ansi(vm, path);
    // The interface asked for here is what link_of and url_of later cast to, so both choices must
    // follow the same flag. On failure the unique_ptr deletes the data, whose destructor skips the
    // null object.
    if (FAILED(CoCreateInstance(url ? kInternetShortcutClass : kShellLinkClass, nullptr, CLSCTX_INPROC_SERVER,
                                url ? kUniformResourceLocatorA : kShellLinkA, (void**)&self->object)))
        return;
    if (IPersistFile* file = persist_file(self->object)) {
        // A missing file leaves an empty object, which save creates.
        const std::wstring wide = wide_path(self->path);
        // The outcome of the load is ignored, and the object is bound either way.
        if (!wide.empty()) file->Load(wide.c_str(), STGM_READ);
        file->Release();
        // Resolve lets the shell search for a target that was moved or renamed. It belongs to
        // shell links alone, and its failure does not stop the construction.
        if (!url) link_of(self.get())->Resolve(nullptr, SLR_ANY_MATCH);
    }
    class_bind(vm, result, cls, self.get());
    // From here on the bound script object owns the data and Link_delete frees it; without the
    // release it would be deleted twice.
    self.release();
}

void Shortcut_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    construct(vm, cls, args, result, false);
}

void URLShortcut_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    construct(vm, cls, args, result, true);
}

// Counterpart of the new in construct; the destructor releases the COM object.
void Link_delete(ClassDescriptor*, void* instance) { delete (LinkData*)instance; }

// Shared by both classes; the class object has no instance data.
int Link_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    if (atom == vm->atom_to_string) {
        // Without an instance the call is on the class object itself, so the name is found by
        // comparing the descriptor with the registered URLShortcut class.
        const bool url = instance ? ((LinkData*)instance)->url : cls == class_registered(vm, "URLShortcut");
        value_static_ascii(vm, result, url ? u"[object URLShortcut]" : u"[object Shortcut]");
        return 1;
    }
    // Returning 0 reports the name as not handled here, while 1 reports it as answered.
    if (atom != atom_intern(vm, "save")) return 0;
    *result = value_undefined();
    if (!instance) return 1;
    LinkData* self = (LinkData*)instance;
    const std::wstring wide = wide_path(self->path);
    // An overlong path arrives as an empty text and must not reach Save.
    IPersistFile* file = wide.empty() ? nullptr : persist_file(self->object);
    if (file) {
        // TRUE makes the saved path the object's current file. The status is not passed on: the
        // script gets undefined whether or not the file was written.
        file->Save(wide.c_str(), TRUE);
        file->Release();
    }
    return 1;
}

// ---- Shortcut properties ------------------------------------------------------------

bool target_path(IShellLinkA* link, std::string* path)
{
    LPITEMIDLIST list = nullptr;
    // An empty link may answer with a success status and no list, so the status and the pointer
    // are tested separately.
    if (FAILED(link->GetIDList(&list))) return false;
    if (!list) {  // an empty link
        path->clear();
        return true;
    }
    char buffer[MAX_PATH] = "";
    // This fails for items that have no file system path, such as virtual folders; the property
    // then stays undefined.
    const bool found = SHGetPathFromIDListA(list, buffer) != 0;
    // The list belongs to the caller and is freed before the outcome is looked at, so both ways
    // out release it.
    FreeItemList(list);
    if (found) *path = buffer;
    return found;
}

// The caller has set the value to undefined, and a failed read returns without touching it, so
// undefined is what the script sees. Arguments, description and working directory share the ending
// after the switch; the other members convert their own answer and return.
void read_link(ScriptVM* vm, LinkData* self, int member, ScriptValue* value)
{
    IShellLinkA* link = link_of(self);
    char text[kTextBuffer] = "";
    HRESULT status = E_FAIL;
    std::string answer;
    switch (member) {
    case MEMBER_ARGUMENTS: status = link->GetArguments(text, kTextBuffer); break;
    case MEMBER_DESCRIPTION: status = link->GetDescription(text, kTextBuffer); break;
    case MEMBER_WORKING_DIRECTORY: status = link->GetWorkingDirectory(text, MAX_PATH); break;
    case MEMBER_FULL_NAME: host_text_from_ansi(vm, value, self->path); return;
    case MEMBER_HOT_KEY: {
        WORD word = 0;
        if (SUCCEEDED(link->GetHotkey(&word))) host_text_from_ansi(vm, value, FormatHotKeyText(word));
        return;
    }
    case MEMBER_ICON_LOCATION: {
        int index = 0;
        if (FAILED(link->GetIconLocation(text, kTextBuffer, &index))) return;
        // Ends the text even if the call filled the buffer to its last byte.
        text[kTextBuffer - 1] = 0;
        host_text_from_ansi(vm, value, FormatIconLocation(IconLocation{text, index}));
        return;
    }
    case MEMBER_TARGET_PATH:
        if (target_path(link, &answer)) host_text_from_ansi(vm, value, answer);
        return;
    case MEMBER_WINDOW_STYLE: {
        int show = 0;
        if (SUCCEEDED(link->GetShowCmd(&show))) *value = value_int(show);
        return;
    }
    default: return;
    }
    if (FAILED(status)) return;
    text[kTextBuffer - 1] = 0;
    host_text_from_ansi(vm, value, text);
}

// Changes the COM object in memory only; the file stays as it is until the script calls save.
// Statuses from the setters are ignored, so a refused value goes unreported.
void write_link(ScriptVM* vm, LinkData* self, int member, const ScriptValue& value)
{
    IShellLinkA* link = link_of(self);
    // Handled first because it takes a number, whereas the members below need the value as text.
    if (member == MEMBER_WINDOW_STYLE) {
        link->SetShowCmd(value_to_int32(vm, value));
        return;
    }
    if (member == MEMBER_FULL_NAME || member == MEMBER_SAVE) return;  // read-only
    const std::string text = host_text_to_ansi(vm, value);
    // Texts longer than their reads take back, or paths longer than the
    // system's MAX_PATH buffers, are refused: the link keeps what it had.
    const size_t limit = member == MEMBER_ARGUMENTS || member == MEMBER_DESCRIPTION ? kTextBuffer : kMaxPath;
    // The size leaves out the terminator, so the longest accepted texts have 4095 and 259 bytes.
    // For an icon location the limit covers the whole text, comma and index included.
    if (text.size() >= limit) return;
    switch (member) {
    case MEMBER_ARGUMENTS: link->SetArguments(text.c_str()); return;
    case MEMBER_DESCRIPTION: link->SetDescription(text.c_str()); return;
    case MEMBER_WORKING_DIRECTORY: link->SetWorkingDirectory(text.c_str()); return;
    case MEMBER_TARGET_PATH: link->SetPath(text.c_str()); return;
    case MEMBER_HOT_KEY: {
        // Only a key with at least one modifier makes a hot key.
        const HotKey hot = ParseHotKeyText(text);
        // The modifiers go in the high byte and the key in the low one: 0x03 and 0x74 give 0x0374.
        // An empty text parses to zero for both and leaves the present hot key in place.
        if (hot.key && hot.modifiers) link->SetHotkey(WORD(hot.modifiers << 8 | hot.key));
        return;
    }
    case MEMBER_ICON_LOCATION: {
        const IconLocation location = ParseIconLocation(text);
        link->SetIconLocation(location.file.c_str(), location.index);
        return;
    }
    default: return;
    }
}

int Shortcut_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    const int member = class_member_index(cls, atom, MEMBER_COUNT);
    // The save member is a method and is answered by Link_method, so it is declined here like an
    // unknown name.
    if (member < 0 || member == MEMBER_SAVE || !instance) return 0;
    if (set) {
        write_link(vm, (LinkData*)instance, member, *value);
    } else {
        *value = value_undefined();
        read_link(vm, (LinkData*)instance, member, value);
    }
    // Also reached when a read failed or a write was refused: the name was recognised, whatever
    // became of the value.
    return 1;
}

// ---- URLShortcut property ------------------------------------------------------------

int URLShortcut_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set,
                         ScriptValue* value)
{
    if (class_member_index(cls, atom, URL_MEMBER_COUNT) != URL_MEMBER_URL || !instance) return 0;
    IUniformResourceLocatorA* locator = url_of(instance);
    if (set) {
        const std::string text = host_text_to_ansi(vm, *value);
        // The limit includes the terminator, so 2083 bytes is the longest address taken. The flag
        // lets the system add its default protocol to a text that has none.
        if (text.size() < kMaxUrl) locator->SetURL(text.c_str(), IURL_SETURL_FL_USE_DEFAULT_PROTOCOL);
        return 1;
    }
    *value = value_undefined();
    char* url = nullptr;
    // Compared with S_OK instead of tested with FAILED, since S_FALSE is a success code that comes
    // without an address.
    if (locator->GetURL(&url) != S_OK || !url) return 1;
    std::string text = url;
    IMalloc* allocator = nullptr;
    // The string was allocated by the shell, so it must go back through the shell's allocator and
    // not through delete or free. It has been copied by now, and the allocator is itself a counted
    // reference.
    if (SUCCEEDED(SHGetMalloc(&allocator))) {
        allocator->Free(url);
        allocator->Release();
    }
    host_text_from_ansi(vm, value, text);
    return 1;
}

// The part of the registration both classes share. The caller still has to set the property and
// construct handlers, which differ, before it binds the class to its global name.
ClassDescriptor* define_link_class(ScriptVM* vm, const char* const* members, size_t count)
{
    CoInitialize(nullptr);  // the player has done it already; a test may not have
    ClassDescriptor* cls = class_define(vm);
    // Interns the names in table order, which gives the member enums their meaning.
    class_intern_members(vm, cls, members, count);
    cls->method = Link_method;
    cls->destroy = Link_delete;
    return cls;
}

}  // namespace

void Shortcut_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = define_link_class(vm, kLinkMembers, MEMBER_COUNT);
    cls->property = Shortcut_property;
    cls->construct = Shortcut_construct;
    class_bind_global(vm, cls, "Shortcut");
}

void URLShortcut_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = define_link_class(vm, kUrlMembers, URL_MEMBER_COUNT);
    cls->property = URLShortcut_property;
    cls->construct = URLShortcut_construct;
    class_bind_global(vm, cls, "URLShortcut");
}
