// Menu: the instance data is the menu handle, the Menu's accelerator table
// (also in the process-wide list) and the sub-menu flag. Command items carry
// ids from the process-wide command map, which holds each id's command
// string and icon.
#include <windows.h>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "ansi_text.h"
#include "deferred_work.h"
#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "engine/vm/object.h"
#include "engine/vm/script_interp.h"
#include "objects/desktop/host_frame_win32.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/script_handler.h"
#include "objects/desktop/menu/menu_class.h"
#include "objects/desktop/menu/menu_rules.h"
#include "objects/desktop/script_hooks_win32.h"
#include "player/app_archive.h"
#include "player/player_state.h"
#include "player/project_resources.h"
#include "player/shell/flash_host_window.h"
#include "player/shell/owner_menu.h"
#include "player/shell/window_options.h"
#include "player/win32_resources.h"

namespace {

enum MenuMember {
    M_LOAD, M_SET_MENU, M_CREATE_MENU, M_CREATE_POPUP_MENU, M_APPEND_ITEM, M_INSERT_ITEM, M_REMOVE_ITEM,
    M_GET_SUB_MENU, M_SHOW, M_TO_STRING, M_ENABLE_ACCEL, M_ON_COMMAND, M_ON_UPDATE_ITEM, M_COUNT
};
const char* const kMemberNames[M_COUNT] = {"load", "setMenu", "createMenu", "createPopupMenu", "appendItem",
                                           "insertItem", "removeItem", "getSubMenu", "show", "toString",
                                           "enableAccel", "onCommand", "onUpdateItem"};

struct MenuData {
    HMENU menu;        // valid only while g_menus knows it under `serial`
    HACCEL accelerators;
    uint32_t submenu;  // 1: made by getSubMenu, for a menu its parent holds
    uint32_t serial;
};

struct MenuCommand {
    std::string command;
    HICON icon;
};

// Process-wide, as every interpreter's menus share the frame's id range.
std::unordered_map<uint32_t, MenuCommand> g_commands;
std::vector<HACCEL> g_accelerator_list;
// onCommand and onUpdateItem, owned by the interpreter that registered the
// class last.
enum MenuHandler { H_COMMAND, H_UPDATE_ITEM, H_COUNT };
HandlerCells& Handlers()
{
    static HandlerCells cells(H_COUNT);
    return cells;
}
void* g_handler_class_data = nullptr;  // the class data of that registration
ResourceProvider* g_resources = nullptr;
// Who holds each menu a Menu value refers to. A menu lives while a Menu
// value refers to it, while it is a sub-menu of a live menu, or while it is
// the main window's menu bar; a menu nobody holds is destroyed (with its
// sub-menus: a Menu value whose menu went with its parent then has none).
// The serial tells a destroyed menu from a later one with the same handle.
struct MenuHold {
    uint32_t serial;
    uint32_t values;      // Menu values referring to the menu
    HMENU parent;         // the menu it is a sub-menu of, or null
    uint32_t generation;  // of the command map its items' commands are in
};
std::unordered_map<HMENU, MenuHold> g_menus;
uint32_t g_menu_serial = 0;
uint32_t g_command_generation = 0;  // counts the times the command map was emptied

// --- Command ids --------------------------------------------------------

HICON LoadArchiveIcon(const std::string& path)
{
    if (path.empty()) return nullptr;
    std::string file = ExtractFromArchive("", path);
    if (file.empty()) return nullptr;
    return static_cast<HICON>(LoadImageA(nullptr, file.c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE));
}

int32_t AllocateMenuCommandId(const std::string& command, const std::string& icon_path)
{
    int32_t id = FindFreeMenuCommandId(command, [](uint32_t candidate) { return g_commands.count(candidate) != 0; });
    if (id < 0) return -1;
    g_commands[uint32_t(id)] = MenuCommand{command, LoadArchiveIcon(icon_path)};
    return id;
}

void ForgetCommand(uint32_t id)
{
    auto it = g_commands.find(id);
    if (it == g_commands.end()) return;
    if (it->second.icon) DestroyIcon(it->second.icon);
    g_commands.erase(it);
}

// Forgets every sub-menu under a menu and, when commands is set, the
// commands of its items: all of them go when the menu is destroyed. The
// commands of a menu made before the command map was last emptied are not
// its own any more: their ids may serve newer menus.
void ForgetMenuCommands(HMENU menu, bool commands = true, int depth = 0)
{
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; i--) {
        MENUITEMINFOW info = MenuItemInfo();
        info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
        if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info)) continue;
        if (info.hSubMenu) {
            if (depth < kMaxMenuDepth) ForgetMenuCommands(info.hSubMenu, commands, depth + 1);
            g_menus.erase(info.hSubMenu);
        } else if (commands && !(info.fType & MFT_SEPARATOR)) {
            ForgetCommand(info.wID);
        }
    }
}

void ClearCommandMap()
{
    for (auto& entry : g_commands)
        if (entry.second.icon) DestroyIcon(entry.second.icon);
    g_commands.clear();
    g_command_generation++;
}

// --- Accelerators -------------------------------------------------------

void DropAccelerators(MenuData* data)
{
    if (!data->accelerators) return;
    auto it = std::find(g_accelerator_list.begin(), g_accelerator_list.end(), data->accelerators);
    if (it != g_accelerator_list.end()) g_accelerator_list.erase(it);
    DestroyAcceleratorTable(data->accelerators);
    data->accelerators = nullptr;
}

// An item's text; owner-drawn items keep theirs with the menu painter.
std::string ItemText(HMENU menu, int position, UINT id, UINT type)
{
    if (type & MFT_OWNERDRAW) return classlib::WideToAnsi(OwnerDrawnItemText(id));
    char text[256] = {};
    GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

void CollectAccelerators(HMENU menu, std::vector<ACCEL>& entries, int depth)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; i++) {
        MENUITEMINFOW info = MenuItemInfo();
        info.fMask = MIIM_ID | MIIM_SUBMENU | MIIM_FTYPE;
        if (!GetMenuItemInfoW(menu, UINT(i), TRUE, &info)) continue;
        if (info.hSubMenu) {
            if (depth < kMaxMenuDepth) CollectAccelerators(info.hSubMenu, entries, depth + 1);
            continue;
        }
        if (info.fType & MFT_SEPARATOR) continue;
        MenuAccelerator accelerator;
        if (!AcceleratorFromItemText(ItemText(menu, i, info.wID, info.fType), accelerator)) continue;
        if (entries.size() == entries.capacity()) entries.reserve(entries.size() + 16);
        entries.push_back(ACCEL{accelerator.virt, accelerator.key, WORD(info.wID)});
    }
}

void BuildMenuAccelerators(MenuData* data)
{
    std::vector<ACCEL> entries;
    entries.reserve(16);
    CollectAccelerators(data->menu, entries, 0);
    if (entries.empty()) return;
    HACCEL table = CreateAcceleratorTableW(entries.data(), int(entries.size()));
    if (!table) return;
    g_accelerator_list.push_back(table);
    DropAccelerators(data);
    data->accelerators = table;
}

// --- Menus --------------------------------------------------------------

// --- Who holds a menu ---------------------------------------------------

// The menu of a Menu value, or null once it went (with its parent, say).
HMENU LiveMenu(MenuData* data)
{
    if (!data->menu) return nullptr;
    auto it = g_menus.find(data->menu);
    if (it == g_menus.end() || it->second.serial != data->serial || !IsMenu(data->menu)) {
        data->menu = nullptr;
        return nullptr;
    }
    return data->menu;
}

// A menu made just now is new to the records even when its handle is that
// of a menu destroyed earlier.
void HoldMenu(MenuData* data, HMENU menu, HMENU parent, bool made_now)
{
    auto it = g_menus.find(menu);
    if (made_now || it == g_menus.end() || !IsMenu(menu))
        it = g_menus.insert_or_assign(menu, MenuHold{++g_menu_serial, 0, nullptr, g_command_generation}).first;
    if (parent) it->second.parent = parent;
    it->second.values++;
    data->menu = menu;
    data->serial = it->second.serial;
}

bool IsHeld(HMENU menu, int depth = 0)
{
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) return true;  // not ours to destroy
    if (it->second.values > 0) return true;
    HWND main = GetMainHwnd();
    if (main && GetMenu(main) == menu) return true;
    HMENU parent = it->second.parent;
    return parent && depth < kMaxMenuDepth && IsMenu(parent) && IsHeld(parent, depth + 1);
}

// Destroys a menu when nobody holds it any longer, with its commands and
// its sub-menus. Sends no window message.
void DestroyIfUnheld(HMENU menu, uint32_t serial)
{
    auto it = g_menus.find(menu);
    if (it == g_menus.end() || it->second.serial != serial || IsHeld(menu)) return;
    const bool own_commands = it->second.generation == g_command_generation;
    g_menus.erase(it);
    if (!IsMenu(menu)) return;
    ForgetMenuCommands(menu, own_commands);
    DestroyMenu(menu);
}

// A Menu value lets go of its menu; `later` inside a collection.
void ReleaseMenu(MenuData* data, bool later)
{
    DropAccelerators(data);
    HMENU menu = data->menu;
    data->menu = nullptr;
    auto it = menu ? g_menus.find(menu) : g_menus.end();
    if (it == g_menus.end() || it->second.serial != data->serial) return;
    if (it->second.values > 0) it->second.values--;
    const uint32_t serial = data->serial;
    if (later) classlib::DoLater([menu, serial] { DestroyIfUnheld(menu, serial); });
    else DestroyIfUnheld(menu, serial);
}

// A sub-menu value's menu removed from its parent belongs to nobody but its
// values now.
void DetachSubMenu(HMENU sub)
{
    auto it = g_menus.find(sub);
    if (it == g_menus.end()) {
        if (IsMenu(sub)) {
            ForgetMenuCommands(sub);
            DestroyMenu(sub);
        }
        return;
    }
    it->second.parent = nullptr;
    DestroyIfUnheld(sub, it->second.serial);
}

void KeepMenu(MenuData* data, HMENU menu)
{
    ReleaseMenu(data, false);
    HoldMenu(data, menu, nullptr, true);
    data->submenu = 0;  // a sub-menu value that makes a menu of its own holds it as any other
}

std::string Ansi(const std::u16string& text)
{
    return classlib::WideToAnsi(std::wstring_view(reinterpret_cast<const wchar_t*>(text.data()), text.size()));
}

void AppendResourceItems(HMENU menu, const std::vector<MenuResourceItem>& items)
{
    int position = 0;
    for (const MenuResourceItem& item : items) {
        bool appended;
        if (item.flags & kMenuItemPopup) {
            HMENU popup = CreatePopupMenu();
            AppendResourceItems(popup, item.children);
            appended = AppendMenuA(menu, MF_POPUP, UINT_PTR(popup), Ansi(item.caption).c_str()) != 0;
            if (!appended) DestroyMenu(popup);
        } else if (item.flags & kMenuItemSeparator) {
            appended = AppendMenuA(menu, MF_SEPARATOR, 0, nullptr) != 0;
        } else {
            int32_t id = AllocateMenuCommandId(Ansi(item.command), Ansi(item.icon));
            if (id < 0) continue;
            UINT flags = MF_STRING;
            if (item.flags & kMenuItemDisabled) flags |= MF_DISABLED;
            if (item.flags & kMenuItemChecked) flags |= MF_CHECKED;
            if (item.flags & kMenuItemGrayed) flags |= MF_GRAYED;
            appended = AppendMenuA(menu, flags, UINT_PTR(id), Ansi(item.caption).c_str()) != 0;
            if (!appended) ForgetCommand(uint32_t(id));
        }
        if (!appended) continue;
        if (item.flags & kMenuItemDefault) SetMenuDefaultItem(menu, UINT(position), TRUE);
        position++;
    }
}

HMENU LoadMenuResource(const std::string& name)
{
    std::vector<uint8_t> raw;
    try {
        Win32ResourceProvider module;
        if (!LoadPackedResourceQuiet(g_resources ? *g_resources : module, name, "MENUS", raw)) return nullptr;
    } catch (const std::exception&) {
        return nullptr;  // no such resource
    }
    std::vector<MenuResourceItem> items;
    if (!ParseMenuResource(raw.data(), raw.size(), items)) return nullptr;
    HMENU bar = CreateMenu();
    if (bar) AppendResourceItems(bar, items);
    return bar;
}

// --- Script side --------------------------------------------------------

bool IsInteger(const ScriptValue& v) { return v.tag == TagInteger; }

MenuData* MenuOf(ClassDescriptor* cls, const ScriptValue& value)
{
    if (value.tag != TagHostObject || value.u.h->descriptor != cls) return nullptr;
    return static_cast<MenuData*>(value.u.h->instance);
}

void NewMenuValue(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* result, HMENU menu, uint32_t submenu,
                  HMENU parent = nullptr)
{
    MenuData* data = static_cast<MenuData*>(vm_malloc(vm, sizeof(MenuData)));
    *data = MenuData{nullptr, nullptr, submenu, 0};
    try {
        class_bind(vm, result, cls, data);
    } catch (...) {
        vm_free(data);
        throw;
    }
    if (menu) HoldMenu(data, menu, parent, false);
}

void Menu_construct(ScriptVM* vm, ClassDescriptor* cls, ScriptValue*, ScriptValue* result)
{
    NewMenuValue(vm, cls, result, nullptr, 0);
}

void Menu_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue*)
{
    NewMenuValue(vm, cls, result, nullptr, 0);
}

// Only lets go: a menu nobody holds any longer is destroyed once the
// collection is over.
void Menu_delete(ClassDescriptor*, void* instance)
{
    MenuData* data = static_cast<MenuData*>(instance);
    if (!data) return;
    ReleaseMenu(data, true);
    vm_free(data);
}

// The menu bar of the main window has no commands left once the interpreter
// that made it ends: it goes, once the collection is over.
void DropMainMenuLater()
{
    HWND main = GetMainHwnd();
    HMENU bar = main ? GetMenu(main) : nullptr;
    auto it = bar ? g_menus.find(bar) : g_menus.end();
    if (it == g_menus.end()) return;
    const uint32_t serial = it->second.serial;
    classlib::DoLater([main, bar, serial] {
        auto found = g_menus.find(bar);
        if (found == g_menus.end() || found->second.serial != serial || !IsWindow(main) || GetMenu(main) != bar)
            return;
        SetMenu(main, nullptr);
        DestroyIfUnheld(bar, serial);
    });
}

// The interpreter is ending: its icons go, and the handler cells when they
// are its own.
void Menu_free_class_data(void* data)
{
    if (data == g_handler_class_data) {
        Handlers().Release(Handlers().vm());
        g_handler_class_data = nullptr;
        DropMainMenuLater();
    }
    vm_free(data);
    ClearCommandMap();
}

// The item after a position argument: (submenu, caption), (command,
// caption, icon) or a separator. False when no id is left.
bool AddItem(ScriptVM* vm, ClassDescriptor* cls, HMENU menu, ScriptValue* args, int first, int position)
{
    ScriptValue a = proc_arg(args, first), b = proc_arg(args, first + 1), c = proc_arg(args, first + 2);
    UINT by = position < 0 ? 0 : MF_BYPOSITION;
    auto add = [&](UINT flags, UINT_PTR id, const char* text) {
        return position < 0 ? AppendMenuA(menu, flags, id, text) != 0
                            : InsertMenuA(menu, UINT(position), flags | by, id, text) != 0;
    };
    MenuData* sub = MenuOf(cls, a);
    if (HMENU popup = sub ? LiveMenu(sub) : nullptr) {
        std::string caption = host_text_to_ansi(vm, b);
        if (!LiveMenu(sub) || popup == menu || !IsMenu(menu)) return false;  // the conversion may have run a script
        if (!add(MF_POPUP, UINT_PTR(popup), caption.c_str())) return false;
        g_menus[popup].parent = menu;
        return true;
    }
    if (a.tag == TagString && b.tag == TagString) {
        std::string icon = c.tag == TagString ? host_text_to_ansi(vm, c) : std::string();
        int32_t id = AllocateMenuCommandId(host_text_to_ansi(vm, a), icon);
        if (id < 0) return false;
        if (add(MF_STRING, UINT_PTR(id), host_text_to_ansi(vm, b).c_str())) return true;
        ForgetCommand(uint32_t(id));
        return false;
    }
    return add(MF_SEPARATOR, 0, nullptr);
}

bool SetMainMenu(HMENU menu)
{
    HWND main = GetMainHwnd();
    if (!main) return false;
    HMENU previous = GetMenu(main);
    bool done = SetMenu(main, menu) != 0;
    if (done && previous && previous != menu) {
        auto it = g_menus.find(previous);
        if (it != g_menus.end()) DestroyIfUnheld(previous, it->second.serial);  // the bar let go of it
    }
    UpdateOwnerDrawnMenuBar(main);
    if (CShockwaveFlash* control = MainFlashWindow()) {
        std::wstring movie = control->GetMovie();
        if (!movie.empty()) {
            ApplyWindowSizeAndPosition(main, ProjectSettingsRecord(), classlib::WideToAnsi(movie));
            ApplyWindowShape(main, control, ProjectSettingsRecord());
        }
    }
    return done;
}

void Show(ScriptVM* vm, HMENU menu, ScriptValue* args, ScriptValue* result)
{
    POINT at;
    GetCursorPos(&at);
    ScriptValue x = proc_arg(args, 1), y = proc_arg(args, 2);
    if (IsInteger(x)) at.x = LONG(x.u.i);
    if (IsInteger(y)) at.y = LONG(y.u.i);
    UINT id = UINT(TrackPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, GetMainHwnd(), nullptr));
    auto it = g_commands.find(id);
    if (id == 0 || it == g_commands.end()) *result = value_null();
    else host_text_from_ansi(vm, result, it->second.command);
}

int Menu_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                ScriptValue* args)
{
    int member = class_member_index(cls, atom, M_COUNT);
    if (member == M_TO_STRING) {
        string_from_cstr(vm, result, "[object Menu]");
        return 1;
    }
    MenuData* data = static_cast<MenuData*>(instance);
    if (!data || member < 0 || member > M_TO_STRING) return 0;
    *result = value_bool(false);
    switch (member) {
    case M_LOAD: {
        ScriptValue name = proc_arg(args, 1);
        if (name.tag != TagString) return 1;
        HMENU menu = LoadMenuResource(host_text_to_ansi(vm, name));
        if (!menu) return 1;
        KeepMenu(data, menu);
        *result = value_bool(true);
        return 1;
    }
    case M_CREATE_MENU:
    case M_CREATE_POPUP_MENU: {
        HMENU menu = member == M_CREATE_MENU ? CreateMenu() : CreatePopupMenu();
        if (!menu) return 1;
        KeepMenu(data, menu);
        *result = value_bool(true);
        return 1;
    }
    default:
        break;
    }
    HMENU menu = LiveMenu(data);
    if (!menu) {
        if (member == M_GET_SUB_MENU || member == M_SHOW) *result = value_null();
        return 1;
    }
    switch (member) {
    case M_SET_MENU:
        *result = value_bool(SetMainMenu(menu));
        break;
    case M_APPEND_ITEM:
        *result = value_bool(AddItem(vm, cls, menu, args, 1, -1));
        break;
    case M_INSERT_ITEM: {
        ScriptValue position = proc_arg(args, 1);
        if (!IsInteger(position)) {
            *result = value_undefined();
            break;
        }
        *result = value_bool(AddItem(vm, cls, menu, args, 2, int(position.u.i)));
        break;
    }
    case M_REMOVE_ITEM: {
        ScriptValue position = proc_arg(args, 1);
        if (!IsInteger(position)) break;
        HMENU sub = GetSubMenu(menu, int(position.u.i));
        bool removed = RemoveMenu(menu, UINT(position.u.i), MF_BYPOSITION) != 0;
        if (removed && sub) DetachSubMenu(sub);
        *result = value_bool(removed);
        break;
    }
    case M_GET_SUB_MENU: {
        ScriptValue position = proc_arg(args, 1);
        HMENU sub = IsInteger(position) ? GetSubMenu(menu, int(position.u.i)) : nullptr;
        if (sub) NewMenuValue(vm, cls, result, sub, 1, menu);
        else *result = value_null();
        break;
    }
    case M_SHOW:
        Show(vm, menu, args, result);
        break;
    default:
        break;
    }
    return 1;
}

int Menu_property(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, M_COUNT);
    if (member == M_ENABLE_ACCEL) {
        MenuData* data = static_cast<MenuData*>(instance);
        if (!set) {
            *value = value_undefined();
            return 1;
        }
        if (!data) return 1;
        if (value_to_boolean(vm, *value)) {
            if (LiveMenu(data)) BuildMenuAccelerators(data);
        } else {
            DropAccelerators(data);
        }
        return 1;
    }
    if (member != M_ON_COMMAND && member != M_ON_UPDATE_ITEM) return 0;
    const int which = member == M_ON_COMMAND ? H_COMMAND : H_UPDATE_ITEM;
    if (!set) {
        ScriptValue handler = Handlers().vm() == vm ? Handlers().Get(which) : value_undefined();
        *value = handler.tag == TagFunction ? handler : value_null();
    } else {
        Handlers().Store(vm, which, *value, false);
    }
    return 1;
}

// Calls a handler with `this` the class object and the command string, then
// the extra argument a make() builds; after() reads the extra argument back.
// False when it did not complete.
bool CallHandler(ScriptVM* vm, int which, const std::string& command, HandlerBuild make = {},
                 HandlerAfter after = {})
{
    ClassDescriptor* cls = class_registered(vm, "Menu");
    if (!cls) return false;
    return CallScriptHandler(
        vm, Handlers().Get(which),
        [&](HandlerCall& call) {
            class_object_of(vm, cls, "Menu", &call.self);
            host_text_from_ansi(vm, call.Next(), command);
            if (make) make(call);
        },
        after);
}

}  // namespace

void Menu_Register(ScriptVM* vm)
{
    Handlers().Reset(vm);
    ClassDescriptor* cls = class_define(vm);
    g_handler_class_data = class_intern_members(vm, cls, kMemberNames, M_COUNT);
    cls->free_class_data = Menu_free_class_data;
    cls->construct = Menu_construct;
    cls->call = Menu_call;
    cls->method = Menu_method;
    cls->property = Menu_property;
    cls->destroy = Menu_delete;
    class_bind_global(vm, cls, "Menu");
}

void SetMenuResourceProvider(ResourceProvider* resources) { g_resources = resources; }

// --- The frame's side ---------------------------------------------------

bool TranslateMenuAccelerators(MSG* msg)
{
    HWND main = GetMainHwnd();
    if (!main) return false;
    for (HACCEL table : g_accelerator_list)
        if (TranslateAcceleratorW(main, table, msg)) return true;
    return false;
}

void FireMenuCommand(ScriptInterp* interp, UINT id)
{
    ScriptVM* vm = interp->vm;
    auto it = g_commands.find(id);
    if (vm != Handlers().vm() || it == g_commands.end()) return;
    std::string command = it->second.command;
    CallHandler(vm, H_COMMAND, command);
}

bool FireMenuUpdateItem(ScriptInterp* interp, UINT id, HMENU menu)
{
    ScriptVM* vm = interp->vm;
    auto it = g_commands.find(id);
    if (vm != Handlers().vm() || it == g_commands.end()) return false;
    std::string command = it->second.command;
    bool changed = false;
    CallHandler(
        vm, H_UPDATE_ITEM, command, [&](HandlerCall& call) { call.Add(value_object(object_new(vm))); },
        [&](HandlerCall& call, const ScriptValue&) {
            ScriptObject* state = call[1].u.o;
            ScriptValue enable = value_undefined(), check = value_undefined(), caption = value_undefined();
            object_get_property(vm, state, atom_intern(vm, "enable"), &enable);
            object_get_property(vm, state, atom_intern(vm, "check"), &check);
            object_get_property(vm, state, atom_intern(vm, "caption"), &caption);
            if (enable.tag != TagUndefined) {
                EnableMenuItem(menu, id, MF_BYCOMMAND | (value_to_boolean(vm, enable) ? MF_ENABLED : MF_GRAYED));
                changed = true;
            }
            if (check.tag != TagUndefined) {
                CheckMenuItem(menu, id, MF_BYCOMMAND | (value_to_boolean(vm, check) ? MF_CHECKED : MF_UNCHECKED));
                changed = true;
            }
            if (caption.tag == TagString) {
                std::string text = host_text_to_ansi(vm, caption);
                MENUITEMINFOA info = {};
                info.cbSize = sizeof info;
                info.fMask = MIIM_FTYPE | MIIM_STRING;
                info.fType = MFT_STRING;
                info.dwTypeData = &text[0];
                SetMenuItemInfoA(menu, id, FALSE, &info);
                changed = true;
            }
        });
    return changed;
}

HICON GetMenuCommandIcon(UINT id)
{
    auto it = g_commands.find(id);
    return it == g_commands.end() ? nullptr : it->second.icon;
}

const char* LookupMenuCommand(UINT id)
{
    auto it = g_commands.find(id);
    return it == g_commands.end() ? nullptr : it->second.command.c_str();
}
