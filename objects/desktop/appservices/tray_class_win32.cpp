// SysTray (global "_Tray_"): the notification-area icon of the shell's
// CTrayIcon record, and the script's handlers for its mouse events.
#include "objects/desktop/appservices/appservices_classes.h"

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/appservices/service_class.h"
#include "objects/desktop/host_text.h"
#include "player/shell/tray_icon_win32.h"

namespace {

// Methods come first, properties start at M_TIP and the handlers close the list in the tray's
// event order. Subtracting M_ON_MOUSE_MOVE from a member gives its handler cell, so a new event
// has to keep that order and raise kEventCount.
enum Member {
    M_ADD, M_REMOVE, M_SHOW_BALLOON_TIP, M_TO_STRING,
    M_TIP, M_ICON, M_BALLOON_TIP, M_BALLOON_TITLE, M_BALLOON_TIMEOUT, M_BALLOON_ICON, M_USE_DEFAULT_HANDLER,
    M_ON_MOUSE_MOVE, M_ON_L_CLICKED, M_ON_R_CLICKED, M_ON_L_DBL_CLICKED, M_ON_R_DBL_CLICKED,
    M_COUNT
};
const char* const kMemberNames[M_COUNT] = {
    "add", "remove", "showBalloonTip", "toString",
    "tip", "icon", "balloonTip", "balloonTitle", "balloonTimeout", "balloonIcon", "useDefaultHandler",
    "onMouseMove", "onLClicked", "onRClicked", "onLDblClicked", "onRDblClicked"};
constexpr int kEventCount = 5;  // by the tray's event index, from onMouseMove

// Created at the first call and shared by every function here, so the cells outlive any one VM.
HandlerCells& Cells()
{
    static HandlerCells cells(kEventCount);
    return cells;
}

// The shell fires the events from the tray record's own cells.
void CopyCellsToTray()
{
    // The tray holds copies, so this must run after each change to the cells; otherwise the shell
    // would go on calling old handlers. Slots past the script's five events are set to undefined.
    CTrayIcon& tray = TrayIcon();
    tray.scriptContext = Cells().vm();
    for (int i = 0; i < kTrayHandlerCount; ++i) tray.handlers[i] = i < kEventCount ? Cells().Get(i) : value_undefined();
}

void OnEnd(ScriptVM* vm)
{
    Cells().Release(vm);
    // The tray is refreshed only when the release left the cells without a VM. If they still
    // belong to one, its handlers stay in place.
    if (!Cells().vm()) CopyCellsToTray();
}

int Tray_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    CTrayIcon& tray = TrayIcon();
    switch (class_member_index(cls, atom, M_COUNT)) {
    case M_ADD: *result = value_bool(tray.Show() != 0); return 1;
    case M_REMOVE: *result = value_bool(tray.Hide() != 0); return 1;
    case M_SHOW_BALLOON_TIP: *result = value_bool(tray.ShowBalloon() != 0); return 1;
    case M_TO_STRING: host_text_from_ansi(vm, result, "[object SysTray]"); return 1;
    default: return 0;
    }
}

void ReadProperty(ScriptVM* vm, int member, ScriptValue* value)
{
    CTrayIcon& tray = TrayIcon();
    switch (member) {
    case M_TIP: host_text_from_ansi(vm, value, tray.tip); break;
    case M_BALLOON_TIP: host_text_from_ansi(vm, value, tray.balloonText); break;
    case M_BALLOON_TITLE: host_text_from_ansi(vm, value, tray.balloonTitle); break;
    case M_BALLOON_TIMEOUT: *value = value_int(tray.balloonTimeout); break;
    case M_USE_DEFAULT_HANDLER: *value = value_bool(tray.defaultHandling != 0); break;
    default:
        // Handlers are read from the cells, which are the source of the tray's copies.
        if (member >= M_ON_MOUSE_MOVE) *value = Cells().Get(member - M_ON_MOUSE_MOVE);
        else *value = value_undefined();  // icon and balloonIcon are write-only
        break;
    }
}

void WriteProperty(ScriptVM* vm, int member, const ScriptValue& value)
{
    CTrayIcon& tray = TrayIcon();
    switch (member) {
    case M_TIP:
        tray.tip = host_text_to_ansi(vm, value);
        // A tip set before add() is only stored, as there is no icon to update yet.
        if (tray.shown) tray.Update();
        break;
    case M_ICON:
        // The file is loaded even while the icon is hidden, and the update follows only when the
        // load succeeded and the icon is shown. Values that are not strings are ignored.
        if (value.tag == TagString && tray.LoadIconFile(host_text_to_ansi(vm, value).c_str()) && tray.shown)
            tray.Update();
        break;
    case M_BALLOON_TIP: tray.balloonText = host_text_to_ansi(vm, value); break;
    case M_BALLOON_TITLE: tray.balloonTitle = host_text_to_ansi(vm, value); break;
    case M_BALLOON_TIMEOUT:
        // Other types leave the earlier timeout in place.
        if (value.tag == TagInteger || value.tag == TagDouble) tray.balloonTimeout = value_to_int32(vm, value);
        break;
    case M_BALLOON_ICON:
        if (value.tag == TagString) tray.SetBalloonIcon(host_text_to_ansi(vm, value).c_str());
        break;
    case M_USE_DEFAULT_HANDLER: tray.SetDefaultHandling(value_to_boolean(vm, value) != 0); break;
    default:
        if (member >= M_ON_MOUSE_MOVE) {
            // Stored first and copied second, so the tray receives the new handler.
            Cells().Store(vm, member - M_ON_MOUSE_MOVE, value, false);
            CopyCellsToTray();
        }
        break;
    }
}

int Tray_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, M_COUNT);
    // Method names are turned away here, since they sit below M_TIP.
    if (member < M_TIP) return 0;
    if (set) WriteProperty(vm, member, *value);
    else ReadProperty(vm, member, value);
    return 1;
}

}  // namespace

void SysTray_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = ServiceClass_Define(vm, "_Tray_", kMemberNames, M_COUNT, OnEnd);
    cls->method = Tray_method;
    cls->property = Tray_property;
    // The cells are reset for this VM before the copy, so that the tray takes the new script
    // context and drops handlers from an earlier one.
    Cells().Reset(vm);
    CopyCellsToTray();
}
