// Each class has no instance data; its class data is its member atoms.
// Property writes of the wrong type are accepted and ignored; integers come
// from integer values only, booleans from any value. The 32-bit settings
// read back as signed integers, so every value a script stores reads back
// as it was written.
#include "objects/desktop/application/settings_classes.h"

#include <string>

#include "engine/corelib/class_support.h"
#include "engine/vm/convert.h"
#include "objects/desktop/application/settings_shell.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/hotkey_text.h"

namespace {

struct NamedConstant {
    const char* name;
    int64_t value;
};

// Texts of the record's 260-byte fields.
constexpr size_t kSettingTextMax = 259;

// Cuts the text to 259 bytes without an error, which leaves room for the terminating zero in a
// 260-byte field: a 300-byte caption keeps its first 259 bytes.
std::string SettingText(ScriptVM* vm, const ScriptValue& value)
{
    std::string text = host_text_to_ansi(vm, value);
    if (text.size() > kSettingTextMax) text.resize(kSettingTextMax);
    return text;
}

// The step through int32_t restores the sign: -1 is stored as 0xFFFFFFFF and reads back as -1,
// where widening the unsigned word directly would give 4294967295.
ScriptValue SettingInt(uint32_t field) { return value_int(int32_t(field)); }

// Several properties share one word, so only the bits of flag may change: clearing 0x10 in 0x111
// leaves 0x101.
void SetFlag(uint32_t& word, uint32_t flag, bool on)
{
    if (on) word |= flag;
    else word &= ~flag;
}

// The order of members is a contract: the handlers compare what class_member_index returns with
// their enum values, so the names must be listed in enum order.
ClassDescriptor* DefineSettingsClass(ScriptVM* vm, const char* const* members, size_t count, ClassMethodProc method,
                                     ClassPropertyProc property)
{
    ClassDescriptor* cls = class_define(vm);
    class_intern_members(vm, cls, members, count);
    cls->call = HostObject_CallEmpty;
    cls->construct = HostObject_NewEmpty;
    cls->method = method;
    cls->property = property;
    return cls;
}

// The constants become global values of the interpreter and not members of the class. Their names
// must therefore differ across all the tables in this file, or a later registration would
// overwrite an earlier value.
void BindSettingsClass(ScriptVM* vm, ClassDescriptor* cls, const char* global, const NamedConstant* constants,
                       size_t count)
{
    class_bind_global(vm, cls, global);
    for (size_t i = 0; i < count; ++i) vm_global(vm, constants[i].name) = value_int(constants[i].value);
}

// --- Appearance ---------------------------------------------------------------

enum AppearanceMember { A_WINDOW_SHAPE, A_BORDER_STYLE, A_BORDER_ICONS, A_SCALE_MODE, A_CAPTION, A_ICON, A_TO_STRING, A_COUNT };
// The array is sized by A_COUNT, so a new enum value without a name here still compiles and leaves
// a null pointer at the end.
const char* const kAppearanceMembers[A_COUNT] = {"windowShape", "borderStyle", "borderIcons", "scaleMode",
                                                 "caption",     "icon",        "toString"};
// Shape 2 has no constant because a script normally reaches it by assigning a mask file's path.
// The border styles and icons are separate bits that a script can combine: $BIMAXIMIZE with
// $BISYSTEMMENU gives 0x101.
const NamedConstant kAppearanceConstants[] = {
    {"$WSRECTANGLE", 0},        {"$WSTRANSPARENT", 1},   {"$BSNONE", 0x1},         {"$BSSINGLE", 0x10},
    {"$BSRESIZABLE", 0x100},    {"$BSSMALLCAPTION", 0x1000}, {"$BSHIDETASKBUTTON", 0x10000},
    {"$BIMAXIMIZE", 0x1},       {"$BIMINIMIZE", 0x10},   {"$BISYSTEMMENU", 0x100}, {"$BIHELP", 0x1000},
    {"$SMSHOWALL", 0x1},        {"$SMNORMAL", 0x10},     {"$SMNOBORDER", 0x2},     {"$SMSTRETCHFIT", 0x100}};

// Updates the record first and calls the shell second, because ApplyWindowShape and
// ApplyWindowStyles are passed no value. A value of the wrong type returns before either step, so
// the shell is not called for a write that changed nothing.
void WriteAppearance(ScriptVM* vm, int member, const ScriptValue& value)
{
    SettingsShell& shell = *ApplicationSettings_Shell();
    ProjectSettings& s = shell.Settings();
    const bool integer = value.tag == TagInteger;
    switch (member) {
    case A_WINDOW_SHAPE:
        if (integer) {
            s.windowShape = uint32_t(value.u.i);
        } else if (value.tag == TagString) {
            // Shape 2 marks maskFile as the value in use, and ReadAppearance returns the path only
            // then. A later integer write leaves maskFile as it is, so going to 0 and then back to
            // 2 brings the old path into use again.
            s.windowShape = 2;
            s.maskFile = SettingText(vm, value);
        } else {
            return;
        }
        shell.ApplyWindowShape();
        break;
    case A_BORDER_STYLE:
    case A_BORDER_ICONS:
        if (!integer) return;
        (member == A_BORDER_STYLE ? s.borderStyle : s.borderIcons) = uint32_t(value.u.i);
        shell.ApplyWindowStyles();
        break;
    case A_SCALE_MODE:
        if (!integer) return;
        s.scaleMode = uint32_t(value.u.i);
        shell.SetScaleMode(s.scaleMode);
        break;
    case A_CAPTION:
        if (value.tag != TagString) return;
        s.caption = SettingText(vm, value);
        shell.SetCaption(s.caption);
        break;
    case A_ICON:
        // The text goes straight to the shell, without the 259-byte cut, and is not kept in the
        // record, so there is nothing to read back.
        if (value.tag == TagString) shell.SetClassIcon(host_text_to_ansi(vm, value));
        break;
    default: break;
    }
}

void ReadAppearance(ScriptVM* vm, int member, ScriptValue* value)
{
    const ProjectSettings& s = ApplicationSettings_Shell()->Settings();
    switch (member) {
    case A_WINDOW_SHAPE:
        if (s.windowShape == 2) host_text_from_ansi(vm, value, s.maskFile);
        else *value = SettingInt(s.windowShape);
        break;
    case A_BORDER_STYLE: *value = SettingInt(s.borderStyle); break;
    case A_BORDER_ICONS: *value = SettingInt(s.borderIcons); break;
    case A_SCALE_MODE: *value = SettingInt(s.scaleMode); break;
    case A_CAPTION: host_text_from_ansi(vm, value, s.caption); break;
    default: *value = value_undefined(); break;  // icon is write-only
    }
}

// Answers 1 when the atom names a property of this class and 0 otherwise; toString counts as a
// method and gets 0. A write whose value is ignored still answers 1, because the property itself
// was recognised.
int Appearance_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    const int member = class_member_index(cls, atom, A_COUNT);
    if (member < 0 || member == A_TO_STRING) return 0;
    if (set) WriteAppearance(vm, member, *value);
    else ReadAppearance(vm, member, value);
    return 1;
}

int Appearance_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    if (class_member_index(cls, atom, A_COUNT) != A_TO_STRING) return 0;
    string_from_cstr(vm, result, "[object Appearance]");
    return 1;
}

// --- SizeAndPos ---------------------------------------------------------------

enum SizeAndPosMember {
    // The order carries meaning: the three properties come before the methods, and both handlers
    // separate the groups by comparing the index with P_KEEP_RATIO or P_SET_CUSTOM_SIZE. A new
    // member must go into its own group.
    P_WINDOW_SIZE, P_POS, P_KEEP_RATIO, P_SET_CUSTOM_SIZE, P_SET_CUSTOM_POS, P_SET_CUSTOM_SIZE_AND_POS, P_TO_STRING,
    P_COUNT
};
const char* const kSizeAndPosMembers[P_COUNT] = {"windowSize",    "pos",          "bKeepRatio",
                                                 "setCustomSize", "setCustomPos", "setCustomSizeAndPos",
                                                 "toString"};
// The $AS anchors number a three-by-three grid row by row from the top left, as 3 * row + column:
// the bottom centre is 3 * 2 + 1 = 7.
const NamedConstant kSizeAndPosConstants[] = {
    {"$SSDEFAULT", 0},      {"$SSFULLSCREEN", 1},    {"$SSMAXIMIZED", 2},     {"$SSCUSTOMIZED", 3},
    {"$SSPERCENT", 4},      {"$ASTOPLEFT", 0},       {"$ASTOPCENTER", 1},     {"$ASTOPRIGHT", 2},
    {"$ASCENTERLEFT", 3},   {"$ASSCREENCENTER", 4},  {"$ASCENTERRIGHT", 5},   {"$ASBOTTOMLEFT", 6},
    {"$ASBOTTOMCENTER", 7}, {"$ASBOTTOMRIGHT", 8}};

// The values the setCustom methods store to make the explicit numbers count. Mode 3 equals
// $SSCUSTOMIZED, while anchor 9 lies just past the named anchors 0 to 8 and has no constant for
// scripts.
constexpr uint32_t kCustomSizeMode = 3, kCustomAnchor = 9;

// The placement follows the movie the main control holds; without one the
// new values wait for the next placement.
void ApplySizeAndPosition()
{
    SettingsShell& shell = *ApplicationSettings_Shell();
    const std::string movie = shell.MoviePath();
    if (movie.empty()) return;
    shell.ApplySizeAndPosition(movie);
    shell.ApplyWindowShape();
}

// Cell 0 holds the argument count, so the arguments run from 1 to count. The count is tested first
// so that no cell beyond those passed is read. Surplus arguments are ignored: with count 2, a call
// with 800, 600 and a string passes.
bool AllIntegers(const ScriptValue* args, int64_t count)
{
    if (proc_arg_count(args) < count) return false;
    for (int64_t i = 1; i <= count; ++i)
        if (args[i].tag != TagInteger) return false;
    return true;
}

int SizeAndPos_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    const int member = class_member_index(cls, atom, P_COUNT);
    // Rejects unknown atoms, whose index is negative, as well as the methods, which come after
    // P_KEEP_RATIO.
    if (member < P_WINDOW_SIZE || member > P_KEEP_RATIO) return 0;
    ProjectSettings& s = ApplicationSettings_Shell()->Settings();
    if (!set) {
        *value = member == P_WINDOW_SIZE ? SettingInt(s.windowSize)
                 : member == P_POS       ? SettingInt(s.pos)
                                         : value_bool(s.bKeepRatio != 0);
        return 1;
    }
    // The ratio is only recorded, as 1 or 0; unlike windowSize and pos, writing it does not place
    // the window again.
    if (member == P_KEEP_RATIO) {
        s.bKeepRatio = value_to_boolean(vm, *value) ? 1 : 0;
    } else if (value->tag == TagInteger) {
        (member == P_WINDOW_SIZE ? s.windowSize : s.pos) = uint32_t(value->u.i);
        ApplySizeAndPosition();
    }
    return 1;
}

// A setCustom call checks all its arguments, then fills the record, then places the window once.
// If an argument is missing or is no integer, the call still answers 1 with an undefined result
// but changes nothing, so the record is never left half updated.
int SizeAndPos_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result,
                      ScriptValue* args)
{
    const int member = class_member_index(cls, atom, P_COUNT);
    // Unknown atoms and the three properties all have an index below P_SET_CUSTOM_SIZE, so they
    // leave here before result is touched.
    if (member < P_SET_CUSTOM_SIZE) return 0;
    *result = value_undefined();
    ProjectSettings& s = ApplicationSettings_Shell()->Settings();
    switch (member) {
    case P_TO_STRING: string_from_cstr(vm, result, "[object SizeAndPos]"); return 1;
    case P_SET_CUSTOM_SIZE:
        if (!AllIntegers(args, 2)) return 1;
        s.windowSize = kCustomSizeMode;
        // The cast keeps the low 16 bits: 800 stays 800, but 65537 becomes 1.
        s.width = uint16_t(args[1].u.i);
        s.height = uint16_t(args[2].u.i);
        break;
    case P_SET_CUSTOM_POS:
        if (!AllIntegers(args, 2)) return 1;
        s.pos = kCustomAnchor;
        s.x = uint16_t(args[1].u.i);
        s.y = uint16_t(args[2].u.i);
        break;
    case P_SET_CUSTOM_SIZE_AND_POS:
        if (!AllIntegers(args, 4)) return 1;
        // The position comes before the size in the argument list. Setting both here means a
        // single placement with the final values, where calling setCustomPos and then
        // setCustomSize would place the window twice.
        s.pos = kCustomAnchor;
        s.x = uint16_t(args[1].u.i);
        s.y = uint16_t(args[2].u.i);
        s.windowSize = kCustomSizeMode;
        s.width = uint16_t(args[3].u.i);
        s.height = uint16_t(args[4].u.i);
        break;
    default: return 1;
    }
    ApplySizeAndPosition();
    return 1;
}

// --- Interaction --------------------------------------------------------------

enum InteractionMember {
    // The first four members each own a whole word of the record, which is why the handler can
    // test member <= I_EXIT_KEYS. The hot key and the three kiosk flags follow and are stored
    // differently.
    I_LBTN_CLK, I_RBTN_CLK, I_KEY_PRESS, I_EXIT_KEYS, I_HOT_KEY, I_DISABLE_ALT_TAB, I_DISABLE_CURSOR, I_DISABLE_SCR,
    I_TO_STRING, I_COUNT
};
const char* const kInteractionMembers[I_COUNT] = {"lBtnClk", "rBtnClk",        "keyPress",       "exitKeys",
                                                  "hotKey",  "bDisableAltTab", "bDisableCursor", "bDisableScr",
                                                  "toString"};
// The button values are alternatives counted from 0, while the $KP and $EK values are separate
// bits: $EKESC with $EKHOTKEY gives 0x11.
const NamedConstant kInteractionConstants[] = {
    {"$LBSEND", 0},    {"$LBDRAG", 1},        {"$LBIGNORE", 2}, {"$RBSEND", 0},          {"$RBCONTEXTMENU", 1},
    {"$RBIGNORE", 2},  {"$KPSEND", 1},        {"$KPIGNORE", 0x10}, {"$KPDISABLEWINDOWKEYS", 0x100},
    {"$EKESC", 1},     {"$EKHOTKEY", 0x10}};

// Valid for the three bDisable members only: whatever is neither of the first two gets 0x100, the
// bit of bDisableScr.
uint32_t KioskFlag(int member)
{
    return member == I_DISABLE_ALT_TAB ? 0x1 : member == I_DISABLE_CURSOR ? 0x10 : 0x100;
}

// Returns a reference so that one mapping serves both reading and writing. The default case stands
// for exitKeys, so callers must first make sure that member is at most I_EXIT_KEYS; a kiosk member
// would otherwise overwrite the exit keys.
uint32_t& InteractionWord(ProjectSettings& s, int member)
{
    switch (member) {
    case I_LBTN_CLK: return s.lBtnClk;
    case I_RBTN_CLK: return s.rBtnClk;
    case I_KEY_PRESS: return s.keyPress;
    default: return s.exitKeys;
    }
}

int Interaction_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    const int member = class_member_index(cls, atom, I_COUNT);
    if (member < 0 || member == I_TO_STRING) return 0;
    SettingsShell& shell = *ApplicationSettings_Shell();
    ProjectSettings& s = shell.Settings();
    if (!set) {
        if (member <= I_EXIT_KEYS) {
            *value = SettingInt(InteractionWord(s, member));
        } else if (member == I_HOT_KEY) {
            // Packs the modifiers into the high byte and the key code into the low byte, the form
            // FormatHotKeyText is given: modifiers 2 and key 0x41 make 0x0241.
            const uint16_t word = uint16_t(((s.hotKeyModifiers & 0xFF) << 8) | (s.hotKeyCode & 0xFF));
            host_text_from_ansi(vm, value, FormatHotKeyText(word, shell.KeyNames()));
        } else {
            *value = value_bool((s.kioskFlags & KioskFlag(member)) != 0);
        }
        return 1;
    }
    if (member <= I_EXIT_KEYS) {
        if (value->tag == TagInteger) InteractionWord(s, member) = uint32_t(value->u.i);
    } else if (member == I_HOT_KEY) {
        if (value->tag == TagString) {
            // Only the parsed key and modifiers are kept, not the text. A read therefore returns
            // the spelling FormatHotKeyText builds with the shell's key names, which can differ
            // from what the script wrote.
            const HotKey hot = ParseHotKeyText(host_text_to_ansi(vm, *value));
            s.hotKeyCode = hot.key;
            s.hotKeyModifiers = hot.modifiers;
        }
    } else {
        SetFlag(s.kioskFlags, KioskFlag(member), value_to_boolean(vm, *value) != 0);
        // The shell gets the complete set of flags, so the two switches that did not change keep
        // their state.
        shell.ReapplyKioskMode(s.kioskFlags);
    }
    return 1;
}

int Interaction_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    if (class_member_index(cls, atom, I_COUNT) != I_TO_STRING) return 0;
    string_from_cstr(vm, result, "[object Interaction]");
    return 1;
}

// --- Behaviour ----------------------------------------------------------------

enum BehaviourMember {
    // The first two members live in the contextMenu word, the other properties in behaviourFlags;
    // BehaviourFlag serves only the second group.
    B_ALLOW_EXTEND, B_EXTEND, B_AUTO_PLAY, B_START_MINIMIZED, B_ALWAYS_ON_TOP, B_SHOW_IN_TRAY, B_TO_STRING, B_COUNT
};
const char* const kBehaviourMembers[B_COUNT] = {"bAllowExtendContextMenu", "extendContextMenu", "bAutoPlay",
                                                "bStartMinimized",         "bAlwaysOnTop",      "bShowInSystemTray",
                                                "toString"};
const NamedConstant kBehaviourConstants[] = {
    {"$CMCONFIGURE", 0x1}, {"$CMFLASHPLAY", 0x10}, {"$CMABOUT", 0x100}, {"$CMHELP", 0x1000}};

// The contextMenu word holds both the entries and a bit that forbids them. The mask 0x1111 is the
// union of the four $CM constants and leaves out 0x2, so a number written to extendContextMenu
// cannot switch the permission.
constexpr uint32_t kNoMenuEntries = 0x2, kMenuEntryBits = 0x1111;
// These are bits of behaviourFlags. kTrayProgramIcon has no property of its own and is set along
// with kTrayShown.
constexpr uint32_t kAutoPlay = 0x1, kTrayProgramIcon = 0x2, kStartMinimized = 0x10, kAlwaysOnTop = 0x100,
                   kTrayShown = 0x1000;

// The default case stands for bShowInSystemTray, so the two context menu members must be handled
// before this is called.
uint32_t BehaviourFlag(int member)
{
    switch (member) {
    case B_AUTO_PLAY: return kAutoPlay;
    case B_START_MINIMIZED: return kStartMinimized;
    case B_ALWAYS_ON_TOP: return kAlwaysOnTop;
    default: return kTrayShown;
    }
}

int Behaviour_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    const int member = class_member_index(cls, atom, B_COUNT);
    if (member < 0 || member == B_TO_STRING) return 0;
    SettingsShell& shell = *ApplicationSettings_Shell();
    ProjectSettings& s = shell.Settings();
    if (!set) {
        // The bit is stored with the opposite sense, so a contextMenu word of 0 reads as true.
        if (member == B_ALLOW_EXTEND) *value = value_bool(!(s.contextMenu & kNoMenuEntries));
        else if (member == B_EXTEND) *value = SettingInt(s.contextMenu & kMenuEntryBits);
        else *value = value_bool((s.behaviourFlags & BehaviourFlag(member)) != 0);
        return 1;
    }
    switch (member) {
    case B_ALLOW_EXTEND:
        SetFlag(s.contextMenu, kNoMenuEntries, !value_to_boolean(vm, *value));
        shell.ApplySystemMenu();
        break;
    case B_EXTEND:
        // Entries are only ever added this way.
        if (value->tag != TagInteger) break;
        // Bits outside the mask are dropped and the rest are added: with 0x1 already set, writing
        // 0x1010 gives 0x1011, and writing 0 removes nothing.
        s.contextMenu |= uint32_t(value->u.i) & kMenuEntryBits;
        shell.ApplySystemMenu();
        break;
    // Only the record changes here; the shell is not called.
    case B_AUTO_PLAY: SetFlag(s.behaviourFlags, kAutoPlay, value_to_boolean(vm, *value) != 0); break;
    case B_START_MINIMIZED:
    case B_ALWAYS_ON_TOP:
        SetFlag(s.behaviourFlags, BehaviourFlag(member), value_to_boolean(vm, *value) != 0);
        shell.ApplyTopMost();
        break;
    case B_SHOW_IN_TRAY:
        if (value_to_boolean(vm, *value)) {
            // The next start of the tray uses the program icon too.
            s.behaviourFlags |= kTrayShown | kTrayProgramIcon;
            shell.ShowTrayIcon();
        } else {
            // kTrayProgramIcon stays set, so hiding the icon does not undo the choice made when it
            // was shown.
            s.behaviourFlags &= ~kTrayShown;
            shell.HideTrayIcon();
        }
        break;
    default: break;
    }
    return 1;
}

int Behaviour_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    if (class_member_index(cls, atom, B_COUNT) != B_TO_STRING) return 0;
    string_from_cstr(vm, result, "[object Behaviour]");
    return 1;
}

// Takes the array by reference, so the compiler deduces its length and the count follows the table
// when entries are added. A plain pointer would not compile here.
template <size_t N>
constexpr size_t CountOf(const NamedConstant (&)[N])
{
    return N;
}

}  // namespace

// Registration itself does not ask for the settings shell, but the property handlers dereference
// ApplicationSettings_Shell() on each access. The shell must be in place before a script reads or
// writes these properties; this holds for all four classes.
void Appearance_Register(ScriptVM* vm)
{
    ClassDescriptor* cls =
        DefineSettingsClass(vm, kAppearanceMembers, A_COUNT, Appearance_method, Appearance_property);
    BindSettingsClass(vm, cls, "_Appearance_", kAppearanceConstants, CountOf(kAppearanceConstants));
}

void SizeAndPos_Register(ScriptVM* vm)
{
    ClassDescriptor* cls =
        DefineSettingsClass(vm, kSizeAndPosMembers, P_COUNT, SizeAndPos_method, SizeAndPos_property);
    BindSettingsClass(vm, cls, "_SizeAndPos_", kSizeAndPosConstants, CountOf(kSizeAndPosConstants));
}

void Interaction_Register(ScriptVM* vm)
{
    ClassDescriptor* cls =
        DefineSettingsClass(vm, kInteractionMembers, I_COUNT, Interaction_method, Interaction_property);
    BindSettingsClass(vm, cls, "_Interaction_", kInteractionConstants, CountOf(kInteractionConstants));
}

void Behaviour_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = DefineSettingsClass(vm, kBehaviourMembers, B_COUNT, Behaviour_method, Behaviour_property);
    BindSettingsClass(vm, cls, "_Behaviour_", kBehaviourConstants, CountOf(kBehaviourConstants));
}
