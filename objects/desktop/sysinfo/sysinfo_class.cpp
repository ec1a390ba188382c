// SysInfo is a static class: its global is the class object, which carries
// every method and property. Everything it asks of the system goes through
// SysInfoSystem.
#include "objects/desktop/sysinfo/sysinfo_class.h"

#include <string>
#include <vector>

#include "engine/corelib/class_support.h"
#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "engine/vm/object.h"
#include "objects/desktop/host_text.h"
#include "objects/desktop/sysinfo/sysinfo_rules.h"

namespace {

// The order carries meaning. Values index kMemberNames and the class's atom table, the first four
// also index the exit flags, and the run from MEMBER_COMPUTER_NAME to MEMBER_DISPLAY_SETTING is
// what SysInfo_property accepts. The four after that run only name members of mode objects. A new
// entry must go into the matching group in both lists.
enum SysInfoMember {
    MEMBER_POWER_OFF, MEMBER_LOG_OFF, MEMBER_REBOOT, MEMBER_SHUTDOWN, MEMBER_GET_DISPLAY_SETTINGS,
    MEMBER_COMPUTER_NAME, MEMBER_USER_NAME, MEMBER_VERSION, MEMBER_SYS_DIR, MEMBER_WIN_DIR,
    MEMBER_WORKAREA_TOP, MEMBER_WORKAREA_LEFT, MEMBER_WORKAREA_BOTTOM, MEMBER_WORKAREA_RIGHT,
    MEMBER_TOTAL_PHYS_MEMORY, MEMBER_AVAIL_PHYS_MEMORY, MEMBER_CPU_SPEED, MEMBER_SCREEN_SAVER,
    MEMBER_SCREEN_SAVER_ACTIVE, MEMBER_SCREEN_SAVER_TIMEOUT, MEMBER_DISPLAY_SETTING,
    MEMBER_BITS_PER_PEL, MEMBER_PELS_WIDTH, MEMBER_PELS_HEIGHT, MEMBER_DISPLAY_FREQUENCY, MEMBER_COUNT
};
const char* const kMemberNames[MEMBER_COUNT] = {
    "powerOff", "logOff", "reboot", "shutdown", "getDisplaySettings", "computerName", "userName", "version",
    "sysDir", "winDir", "workareaTop", "workareaLeft", "workareaBottom", "workareaRight", "totalPhysMemory",
    "availPhysMemory", "cpuSpeed", "screenSaver", "screenSaverActive", "screenSaverTimeout", "displaySetting",
    "bitsPerPel", "pelsWidth", "pelsHeight", "displayFrequency",
};

// Shared by all handlers below, which use it without a null check. Registration defines no class
// while it is null, and the object must stay alive as long as scripts can reach SysInfo. It is not
// owned here.
SysInfoSystem* g_system = nullptr;

// The class data is an array of atoms in enum order, filled when the names are interned at
// registration.
uint32_t member_atom(ClassDescriptor* cls, int member) { return ((const uint32_t*)cls->class_data)[member]; }

// The failure value comes from the caller because it differs by property: null for names, version
// and screen saver, false for the two directories.
void text_or(ScriptVM* vm, bool ok, const std::string& text, ScriptValue failure, ScriptValue* out)
{
    if (ok) host_text_from_ansi(vm, out, text);
    else *out = failure;
}

// A plain object with the four mode members.
void mode_object(ScriptVM* vm, ClassDescriptor* cls, const DisplayMode& mode, ScriptValue* out)
{
    // The new object is rooted before its members are added, so it stays reachable through any
    // allocation the puts cause.
    TemporaryRoots roots(vm);
    *out = value_object(object_new(vm));
    roots.add(out);
    object_put_property(vm, out->u.o, member_atom(cls, MEMBER_BITS_PER_PEL), value_int(mode.bits_per_pel));
    object_put_property(vm, out->u.o, member_atom(cls, MEMBER_PELS_WIDTH), value_int(mode.pels_width));
    object_put_property(vm, out->u.o, member_atom(cls, MEMBER_PELS_HEIGHT), value_int(mode.pels_height));
    object_put_property(vm, out->u.o, member_atom(cls, MEMBER_DISPLAY_FREQUENCY),
                        value_int(mode.display_frequency));
}

// Works in two passes: the modes are first gathered as plain data, then turned into script
// objects.
void display_settings(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* result)
{
    std::vector<DisplayMode> modes;
    DisplayMode mode;
    // Only native data is touched inside this call; script values are made after it returns.
    // Indexes run from 0 until the system reports no further mode.
    with_native_memory(vm, [&] {
        for (uint32_t index = 0; g_system->DisplayModeAt(index, &mode); ++index) modes.push_back(mode);
    });
    TemporaryRoots roots(vm);
    array_new(result, vm, (uint32_t)modes.size());
    roots.add(result);
    ScriptValue element = value_undefined();
    // One rooted slot serves every element; each object is reachable through the array before the
    // slot is used again.
    roots.add(&element);
    for (size_t index = 0; index < modes.size(); ++index) {
        mode_object(vm, cls, modes[index], &element);
        array_add_element(vm, *result, element, index);
    }
}

// Writes the mode the object names (its members own or inherited) and
// leaves the outcome in its `test` member.
void change_display_mode(ScriptVM* vm, ClassDescriptor* cls, const ScriptValue& request)
{
    // Assigning anything but an object to displaySetting is ignored.
    if (request.tag != TagObject) return;
    DisplayModeChange change;
    // Starting from the current mode gives the members that the request leaves out a sensible
    // value. A request with only pelsWidth 800 changes the width and sets only DISPLAY_PELS_WIDTH
    // in the field flags.
    g_system->CurrentDisplayMode(&change.mode);
    struct Field {
        int member;
        int32_t* target;
        uint32_t flag;
    };
    // The targets point into change.mode, so the loop writes the converted numbers straight into
    // the request sent to the system.
    const Field fields[] = {
        {MEMBER_BITS_PER_PEL, &change.mode.bits_per_pel, DISPLAY_BITS_PER_PEL},
        {MEMBER_PELS_WIDTH, &change.mode.pels_width, DISPLAY_PELS_WIDTH},
        {MEMBER_PELS_HEIGHT, &change.mode.pels_height, DISPLAY_PELS_HEIGHT},
        {MEMBER_DISPLAY_FREQUENCY, &change.mode.display_frequency, DISPLAY_FREQUENCY},
    };
    ScriptValue field;
    for (const Field& f : fields)
        if (object_get_property(vm, request.u.o, member_atom(cls, f.member), &field)) {
            *f.target = value_to_int32(vm, field);
            change.fields |= f.flag;
        }
    const uint32_t test = atom_intern(vm, "test");
    // Without a test member the change is a real one, since the first half is then false and the
    // stale field is not looked at.
    change.test_only = object_get_property(vm, request.u.o, test, &field) && value_to_boolean(vm, field);
    // The outcome replaces the input flag in the same member. A script that uses the object again
    // has to set test anew, because a nonzero outcome would count as true and make the next change
    // a test only.
    object_put_property(vm, request.u.o, test, value_int(g_system->ChangeDisplayMode(change)));
}

int SysInfo_method(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, ScriptValue* result, ScriptValue*)
{
    // The string conversion has its own atom in the VM and is not in the member table, so it is
    // handled before the lookup.
    if (atom == vm->atom_to_string) {
        value_static_ascii(vm, result, u"[object SysInfo]");
        return 1;
    }
    // Indexed directly by the member number, which works because the four session members come
    // first in the enum, in this order.
    static const uint32_t kExitFlags[] = {EXIT_POWEROFF, EXIT_LOGOFF, EXIT_REBOOT, EXIT_SHUTDOWN};
    const int member = class_member_index(cls, atom, MEMBER_COUNT);
    switch (member) {
    case MEMBER_POWER_OFF:
    case MEMBER_LOG_OFF:
    case MEMBER_REBOOT:
    case MEMBER_SHUTDOWN:
        *result = value_undefined();
        g_system->EndSession(kExitFlags[member]);
        return 1;
    case MEMBER_GET_DISPLAY_SETTINGS: display_settings(vm, cls, result); return 1;
    // Returning 0 tells the caller that the atom is no method of this class; 1 marks it as
    // handled.
    default: return 0;
    }
}

// Each property has its own value for failure: null, false or NaN, as the cases show.
void read_property(ScriptVM* vm, ClassDescriptor* cls, int member, ScriptValue* value)
{
    std::string text;
    switch (member) {
    case MEMBER_COMPUTER_NAME: text_or(vm, g_system->ComputerName(&text), text, value_null(), value); return;
    case MEMBER_USER_NAME: text_or(vm, g_system->UserName(&text), text, value_null(), value); return;
    case MEMBER_VERSION: {
        OsVersion version;
        const bool ok = g_system->Version(&version);
        // The text is built only from a version that was really filled in.
        if (ok) text = VersionText(version);
        text_or(vm, ok, text, value_null(), value);
        return;
    }
    case MEMBER_SYS_DIR: text_or(vm, g_system->SystemDirectory(&text), text, value_bool(false), value); return;
    case MEMBER_WIN_DIR: text_or(vm, g_system->WindowsDirectory(&text), text, value_bool(false), value); return;
    case MEMBER_WORKAREA_TOP:
    case MEMBER_WORKAREA_LEFT:
    case MEMBER_WORKAREA_BOTTOM:
    case MEMBER_WORKAREA_RIGHT: {
        // The system's order differs from the enum's, which runs top, left, bottom, right. The
        // side is therefore chosen by name: workareaBottom, for instance, reads index 3.
        int32_t rect[4];  // left, top, right, bottom
        if (!g_system->WorkArea(rect)) {
            *value = value_nan();
            return;
        }
        const int side = member == MEMBER_WORKAREA_LEFT ? 0 : member == MEMBER_WORKAREA_TOP ? 1
                         : member == MEMBER_WORKAREA_RIGHT ? 2 : 3;
        *value = value_int(rect[side]);
        return;
    }
    case MEMBER_TOTAL_PHYS_MEMORY:
    case MEMBER_AVAIL_PHYS_MEMORY: {
        // Both start at zero because the call's outcome is not checked; values it leaves alone
        // read as 0.
        uint32_t total = 0, available = 0;
        g_system->Memory(&total, &available);
        *value = value_int(member == MEMBER_TOTAL_PHYS_MEMORY ? total : available);
        return;
    }
    case MEMBER_CPU_SPEED: {
        double mhz = 0;
        *value = g_system->CpuMhz(&mhz) ? value_double(mhz) : value_nan();
        return;
    }
    case MEMBER_SCREEN_SAVER:
        // Any nonzero answer counts as a path found, whether it is a flag or a length.
        text_or(vm, g_system->ScreenSaverPath(&text) != 0, text, value_null(), value);
        return;
    case MEMBER_SCREEN_SAVER_ACTIVE: *value = value_bool(g_system->ScreenSaverActive()); return;
    case MEMBER_SCREEN_SAVER_TIMEOUT: *value = value_int(g_system->ScreenSaverTimeout()); return;
    case MEMBER_DISPLAY_SETTING: {
        DisplayMode mode;
        g_system->CurrentDisplayMode(&mode);
        // Has the same form as the elements of getDisplaySettings, so a script can read it, alter
        // a member and assign it back; all four fields then count as named.
        mode_object(vm, cls, mode, value);
        return;
    }
    default: return;
    }
}

// The outcome of a system setter is dropped here; only a display mode change reports back, through
// its test member.
void write_property(ScriptVM* vm, ClassDescriptor* cls, int member, const ScriptValue& value)
{
    switch (member) {
    case MEMBER_COMPUTER_NAME: g_system->SetComputerName(host_text_to_ansi(vm, value)); return;
    case MEMBER_SCREEN_SAVER: g_system->InstallScreenSaver(host_text_to_ansi(vm, value)); return;
    case MEMBER_SCREEN_SAVER_ACTIVE: g_system->SetScreenSaverActive(value_to_boolean(vm, value) != 0); return;
    case MEMBER_SCREEN_SAVER_TIMEOUT: g_system->SetScreenSaverTimeout(value_to_int32(vm, value)); return;
    case MEMBER_DISPLAY_SETTING: change_display_mode(vm, cls, value); return;
    default: return;  // read-only: the write is ignored
    }
}

int SysInfo_property(ScriptVM* vm, ClassDescriptor* cls, void*, uint32_t atom, int set, ScriptValue* value)
{
    const int member = class_member_index(cls, atom, MEMBER_COUNT);
    // Keeps out the methods before this range and the mode member names after it, so
    // SysInfo.bitsPerPel is not a property of the class itself.
    if (member < MEMBER_COMPUTER_NAME || member > MEMBER_DISPLAY_SETTING) return 0;
    if (set) write_property(vm, cls, member, *value);
    else read_property(vm, cls, member, value);
    // A write to a read-only property also counts as handled, though nothing changes.
    return 1;
}

}  // namespace

// Call this before SysInfo_Register to use another system: registration picks the Windows one only
// when none is set.
void SetSysInfoSystem(SysInfoSystem* system) { g_system = system; }

void SysInfo_Register(ScriptVM* vm)
{
#ifdef _WIN32
    if (!g_system) g_system = WindowsSysInfoSystem();
#endif
    // With no system, as on other platforms unless one was set, the SysInfo global is simply not
    // defined.
    if (!g_system) return;
    ClassDescriptor* cls = class_define(vm);
    // Fills the atom table that member_atom and both handlers look members up in, so it has to run
    // before scripts can reach the class.
    class_intern_members(vm, cls, kMemberNames, MEMBER_COUNT);
    cls->call = HostObject_CallEmpty;
    cls->method = SysInfo_method;
    cls->property = SysInfo_property;
    cls->construct = HostObject_NewEmpty;
    class_bind_global(vm, cls, "SysInfo");
}
