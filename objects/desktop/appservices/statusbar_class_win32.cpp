// StatusBar (global "_StatusBar_"): the main window's status bar. Every
// method answers false while the bar's window does not exist.
#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "objects/desktop/appservices/appservices_classes.h"
#include "objects/desktop/appservices/service_class.h"
#include "objects/desktop/appservices/status_bar_win32.h"
#include "objects/desktop/host_frame_win32.h"
#include "objects/desktop/host_text.h"

namespace {

// The order carries meaning: values index kMemberNames, and everything before M_PROGRESS is a
// method while M_PROGRESS and later are properties. StatusBar_method and StatusBar_property both
// split on that border, so a new member must go into its own group in both lists.
enum Member {
    M_INIT, M_SET_PANE_TEXT, M_SET_PANE_ICON, M_SET_PANE_WIDTH, M_DISABLE_PANE, M_SET_PANE_BORDER, M_SHOW, M_HIDE,
    M_TO_STRING,
    M_PROGRESS, M_BACKGROUND_COLOR, M_FRAME_COLOR, M_TEXT_COLOR, M_PROGRESS_BAR_COLOR, M_PROGRESS_TEXT_COLOR,
    M_COUNT
};
const char* const kMemberNames[M_COUNT] = {
    "init", "setPaneText", "setPaneIcon", "setPaneWidth", "disablePane", "setPaneBorder", "show", "hide",
    "toString",
    "progress", "backgroundColor", "frameColor", "textColor", "progressBarColor", "progressTextColor"};

bool Init(ScriptVM* vm, CMyStatusBar& bar, const ScriptValue& list)
{
    std::vector<std::string> texts;
    if (list.tag == TagArray) {
        uint64_t length = list.u.a->length;
        // Pane 0 is added to the texts, so 255 texts already make the full 256 panes and 256 texts
        // are refused.
        if (length >= kMaxStatusPanes) return false;
        for (uint64_t i = 0; i < length; ++i) {
            // An index without an element counts as undefined, so later texts keep their
            // positions.
            const ScriptValue* element = array_lookup(vm, list, i);
            texts.push_back(host_text_to_ansi(vm, element ? *element : value_undefined()));
        }
    }
    bar.SetStatusPanes(texts);
    return true;
}

// The pane index argument when it names a pane from `first` on, else -1.
int PaneIndex(ScriptVM* vm, CMyStatusBar& bar, ScriptValue* args, size_t first)
{
    int64_t index = value_to_int32(vm, proc_arg(args, 1));
    // The signed test runs first, so a negative index is rejected before the cast to unsigned
    // could turn it into a huge one.
    return index >= int64_t(first) && uint64_t(index) < bar.paneCount() ? int(index) : -1;
}

void SetStyleBit(CMyStatusBar& bar, int index, uint32_t bit, bool on)
{
    StatusPane& pane = bar.pane(size_t(index));
    pane.style = on ? pane.style | bit : pane.style & ~bit;
    bar.RepaintPane(size_t(index));
}

bool ShowBar(HWND window, bool show)
{
    HostFrame* frame = MainHostFrame();
    if (!frame) return false;
    // SW_SHOWNA shows the bar without activating it, so the focus stays where it was.
    ShowWindow(window, show ? SW_SHOWNA : SW_HIDE);
    RECT client;
    GetClientRect(frame->FrameWindow(), &client);
    // Showing or hiding a child does not resize its parent. The frame is sent a WM_SIZE with its
    // unchanged client size so that it lays out its children again, with or without the bar.
    SendMessageW(frame->FrameWindow(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    return true;
}

bool RunMethod(ScriptVM* vm, int member, ScriptValue* args)
{
    CMyStatusBar& bar = StatusBarObject();
    HWND window = bar.Window();
    if (!window) return false;
    switch (member) {
    case M_INIT: return Init(vm, bar, proc_arg(args, 1));
    case M_SET_PANE_TEXT: {
        int index = PaneIndex(vm, bar, args, 0);
        if (index < 0) return false;
        bar.pane(size_t(index)).text = host_text_to_ansi(vm, proc_arg(args, 2));
        bar.RepaintPane(size_t(index));
        return true;
    }
    case M_SET_PANE_ICON: {
        int index = PaneIndex(vm, bar, args, 0);
        if (index < 0) return false;
        // The icon stays null when no file name is given, and passing null on clears the pane's
        // icon. Without LR_SHARED each load makes a separate icon that has to be destroyed by
        // whoever holds it last.
        HICON icon = nullptr;
        ScriptValue file = proc_arg(args, 2);
        if (file.tag == TagString)
            icon = static_cast<HICON>(LoadImageA(nullptr, host_text_to_ansi(vm, file).c_str(), IMAGE_ICON, 16, 16,
                                                 LR_LOADFROMFILE));
        return bar.SetPaneIcon(size_t(index), icon) != FALSE;
    }
    case M_SET_PANE_WIDTH: {
        // Counting starts at 1 here because pane 0 stretches and takes its width from the layout.
        int index = PaneIndex(vm, bar, args, 1);
        if (index < 0) return false;
        StatusPane& pane = bar.pane(size_t(index));
        pane.width = value_to_int32(vm, proc_arg(args, 2));
        // A pane given a width also gets the plain id: pane 1 showing "CAPS" goes from 0xE701 to
        // 46937.
        pane.id = kReadyPaneId + uint32_t(index);
        bar.Refresh();
        return true;
    }
    case M_DISABLE_PANE:
    case M_SET_PANE_BORDER: {
        int index = PaneIndex(vm, bar, args, 0);
        if (index < 0) return true;  // out of range: nothing to change
        bool flag = value_to_boolean(vm, proc_arg(args, 2)) != 0;
        // The script's flag asks for a border while the style bit means none, hence the negation
        // for setPaneBorder.
        if (member == M_DISABLE_PANE) SetStyleBit(bar, index, kPaneDisabled, flag);
        else SetStyleBit(bar, index, kPaneNoBorders, !flag);
        return true;
    }
    case M_SHOW: return ShowBar(window, true);
    case M_HIDE: return ShowBar(window, false);
    default: return false;
    }
}

int StatusBar_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue* args)
{
    int member = class_member_index(cls, atom, M_COUNT);
    // Zero tells the caller that the atom is not a method of this class; property names end here
    // too.
    if (member < 0 || member >= M_PROGRESS) return 0;
    if (member == M_TO_STRING) host_text_from_ansi(vm, result, "[object StatusBar]");
    else *result = value_bool(RunMethod(vm, member, args));
    return 1;
}

COLORREF* ColorOf(CMyStatusBar& bar, int member)
{
    switch (member) {
    case M_BACKGROUND_COLOR: return &bar.backgroundColor;
    case M_FRAME_COLOR: return &bar.frameColor;
    case M_TEXT_COLOR: return &bar.textColor;
    case M_PROGRESS_BAR_COLOR: return &bar.progressBarColor;
    case M_PROGRESS_TEXT_COLOR: return &bar.progressTextColor;
    default: return nullptr;
    }
}

int StatusBar_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    int member = class_member_index(cls, atom, M_COUNT);
    if (member < M_PROGRESS) return 0;
    CMyStatusBar& bar = StatusBarObject();
    if (member == M_PROGRESS) {
        if (!set) *value = value_undefined();  // write-only
        else if (value->tag == TagInteger || value->tag == TagDouble) {
            // Any number is stored, even outside 0 to 100, since such a value is how a script
            // removes the bar. The value is kept when there is no window to repaint.
            bar.progress = value_to_int32(vm, *value);
            if (bar.Window()) bar.RepaintPane(0);
        }
        return 1;
    }
    // Each property after M_PROGRESS has a case in ColorOf, so the pointer is not null here. A new
    // colour property needs its case there as well.
    COLORREF* color = ColorOf(bar, member);
    // Colours pass as COLORREF numbers, 0x00BBGGRR, so 0x000000FF is red. Writes that are not
    // integers are ignored, doubles included.
    if (!set) *value = value_int(int64_t(*color));
    else if (value->tag == TagInteger) {
        *color = COLORREF(value->u.i);
        if (bar.Window()) InvalidateRect(bar.Window(), nullptr, TRUE);
    }
    return 1;
}

}  // namespace

void StatusBar_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = ServiceClass_Define(vm, "_StatusBar_", kMemberNames, M_COUNT, nullptr);
    cls->method = StatusBar_method;
    cls->property = StatusBar_property;
}
