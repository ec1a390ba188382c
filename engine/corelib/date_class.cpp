// The Date class: instances hold one double, the time value; the work is
// done by date_core.
#include "engine/corelib/date_class.h"

#include <cmath>
#include <new>

#include "engine/corelib/corelib.h"
#include "engine/corelib/date_core.h"
#include "engine/vm/class.h"
#include "engine/vm/error.h"
#include "engine/vm/string.h"

namespace {

// Exposes dates to script as host objects whose data is a single double, the time value in
// milliseconds. Date_method looks up the atom, tries the members that need no instance, and then
// passes the instance's double to instance_member, which tries the texts, the getters and the
// setters in turn. Getters only read the double, and setters replace it when the new time is
// accepted. Local time is the time value minus local_offset, which sits in the class data together
// with the clock. Both are taken from current_environment when Date_Register runs.
enum DateMember {
    D_PARSE, D_GET_DATE, D_GET_DAY, D_GET_FULL_YEAR, D_GET_HOURS, D_GET_MILLISECONDS, D_GET_MINUTES,
    D_GET_MONTH, D_GET_SECONDS, D_GET_TIME, D_GET_TIMEZONE_OFFSET, D_GET_UTC_DATE, D_GET_UTC_DAY,
    D_GET_UTC_FULL_YEAR, D_GET_UTC_HOURS, D_GET_UTC_MILLISECONDS, D_GET_UTC_MINUTES, D_GET_UTC_MONTH,
    D_GET_UTC_SECONDS, D_GET_YEAR, D_SET_DATE, D_SET_FULL_YEAR, D_SET_HOURS, D_SET_MINUTES,
    D_SET_MILLISECONDS, D_SET_MONTH, D_SET_SECONDS, D_SET_TIME, D_SET_UTC_DATE, D_SET_UTC_FULL_YEAR,
    D_SET_UTC_HOURS, D_SET_UTC_MILLISECONDS, D_SET_UTC_MINUTES, D_SET_UTC_MONTH, D_SET_UTC_SECONDS,
    D_SET_YEAR, D_TO_GMT_STRING, D_TO_LOCALE_STRING, D_UTC,
    D_COUNT
};

// Must stay in the order of DateMember: atoms are interned by position and the position found is
// used as the enum value.
const char* const member_names[D_COUNT] = {
    "parse", "getDate", "getDay", "getFullYear", "getHours", "getMilliseconds", "getMinutes",
    "getMonth", "getSeconds", "getTime", "getTimezoneOffset", "getUTCDate", "getUTCDay",
    "getUTCFullYear", "getUTCHours", "getUTCMilliseconds", "getUTCMinutes", "getUTCMonth",
    "getUTCSeconds", "getYear", "setDate", "setFullYear", "setHours", "setMinutes",
    "setMilliseconds", "setMonth", "setSeconds", "setTime", "setUTCDate", "setUTCFullYear",
    "setUTCHours", "setUTCMilliseconds", "setUTCMinutes", "setUTCMonth", "setUTCSeconds",
    "setYear", "toGMTString", "toLocaleString", "UTC",
};

// Class data: the member atoms, the local offset fixed at registration and
// the clock (one plain block, freed with vm_free).
struct DateClassData {
    uint32_t atoms[D_COUNT];
    // Subtracted to get local time and added to get back. With an offset of 3600000, time 7200000
    // reads as local hour 1.
    double local_offset;
    DateClock clock;
};

double system_offset(void*)
{
    return date_system_local_offset();
}

// Read only at registration, so a replacement affects the classes registered after it and not
// those that already exist.
DateEnvironment current_environment = {date_system_clock(), system_offset, nullptr};

}  // namespace

void date_set_environment(const DateEnvironment* environment)
{
    // Null brings back the system clock and offset. The structure is copied but its user pointers
    // are not owned, so what the clock's pointer refers to must outlive the classes using it.
    current_environment = environment ? *environment : DateEnvironment{date_system_clock(), system_offset, nullptr};
}

static DateClassData* data_of(ClassDescriptor* cls)
{
    return (DateClassData*)cls->class_data;
}

static double now_of(ClassDescriptor* cls)
{
    const DateClock& clock = data_of(cls)->clock;
    return clock.now(clock.user);
}

// An argument for the component setters and Date.UTC: integers and doubles
// (floored) count, anything else is "not given".
static DateArgument component_argument(const ScriptValue& value)
{
    if (value.tag == TagInteger) return DateArgument{true, (double)value.u.i};
    // Floor rounds towards negative infinity, so -1.5 counts as -2. Strings are not converted and
    // come out as not given.
    if (value.tag == TagDouble) return DateArgument{true, std::floor(value.u.d)};
    return DateArgument{false, 0};
}

static int component_arguments(ScriptValue* args, DateArgument* out, int max)
{
    // The limit keeps the caller's fixed array from overflowing; surplus arguments are ignored.
    int count = (int)std::min<int64_t>(proc_arg_count(args), max);
    for (int k = 0; k < count; ++k) out[k] = component_argument(args[k + 1]);
    return count;
}

// date_from_value: numbers as they are, texts parsed, anything else now.
static double date_from_value(ScriptVM* vm, ClassDescriptor* cls, const ScriptValue& value)
{
    if (value.tag == TagDouble) return date_from_number(value.u.d);
    if (value.tag == TagInteger) return date_from_number((double)value.u.i);
    // The parser also gets the local offset and the current time, so the result for a text can
    // depend on both.
    if (value.tag == TagString) {
        const ScriptString* s = value.u.s;
        return date_from_text(s->text, s->length, data_of(cls)->local_offset, now_of(cls));
    }
    return date_from_number(now_of(cls));
}

static void set_text(ScriptVM* vm, ScriptValue* result, const std::u16string& text)
{
    string_make_copy(result, (uint32_t)text.size(), vm, text.data());
}

static void date_utc_value(ScriptValue* args, ScriptValue* result)
{
    // Up to seven components, from year to milliseconds, are taken as UTC, so no local offset is
    // applied, unlike in Date_new.
    DateArgument components[7];
    int count = component_arguments(args, components, 7);
    *result = value_int((int64_t)date_utc(components, count));
}

// Members that answer on the class object and on instances.
static bool static_member(ScriptVM* vm, ClassDescriptor* cls, int member, ScriptValue* args, ScriptValue* result)
{
    if (member == D_PARSE) {
        // No argument gives 0, whereas an argument that is neither text nor an integer or double
        // gives the current time.
        double t = proc_arg_count(args) == 0 ? 0 : date_from_value(vm, cls, args[1]);
        *result = value_int((int64_t)t);
        return true;
    }
    if (member == D_UTC) {
        date_utc_value(args, result);
        return true;
    }
    return false;
}

static int64_t field_of(double t, int member)
{
    // Local and UTC members share a case because the caller has already shifted t for the local
    // ones. The default branch serves the two millisecond getters.
    DateFields f = date_fields(t);
    switch (member) {
    case D_GET_DATE: case D_GET_UTC_DATE: return f.date;
    case D_GET_DAY: case D_GET_UTC_DAY: return f.week_day;
    case D_GET_FULL_YEAR: case D_GET_UTC_FULL_YEAR: return (int64_t)f.year;
    case D_GET_HOURS: case D_GET_UTC_HOURS: return f.hours;
    case D_GET_MINUTES: case D_GET_UTC_MINUTES: return f.minutes;
    case D_GET_MONTH: case D_GET_UTC_MONTH: return f.month;
    case D_GET_SECONDS: case D_GET_UTC_SECONDS: return f.seconds;
    default: return f.ms;
    }
}

static bool getter(const DateClassData* data, double t, int member, ScriptValue* result)
{
    double offset = data->local_offset;
    switch (member) {
    case D_GET_TIME: *result = value_int((int64_t)t); return true;
    case D_GET_TIMEZONE_OFFSET: *result = value_int((int64_t)date_timezone_offset_minutes(offset)); return true;
    case D_GET_YEAR: *result = value_int((int64_t)date_get_year(t, offset)); return true;
    // Milliseconds are read from the unshifted time for both names; an offset of whole seconds
    // would not change them.
    case D_GET_MILLISECONDS: case D_GET_UTC_MILLISECONDS: *result = value_int(field_of(t, member)); return true;
    // The local fields come from t - offset. At time 0 with an offset of -3600000, getHours sees
    // 3600000 and answers 1.
    case D_GET_DATE: case D_GET_DAY: case D_GET_FULL_YEAR: case D_GET_HOURS: case D_GET_MINUTES:
    case D_GET_MONTH: case D_GET_SECONDS:
        *result = value_int(field_of(t - offset, member));
        return true;
    case D_GET_UTC_DATE: case D_GET_UTC_DAY: case D_GET_UTC_FULL_YEAR: case D_GET_UTC_HOURS:
    case D_GET_UTC_MINUTES: case D_GET_UTC_MONTH: case D_GET_UTC_SECONDS:
        *result = value_int(field_of(t, member));
        return true;
    }
    return false;
}

// The component setters: which component comes first and whether local.
static bool setter_kind(int member, DateSetter* setter, bool* local)
{
    // Each component setter has a local and a UTC entry with the same DateSetter, differing only
    // in the flag. setTime and setYear are missing because setter handles them itself.
    static const struct { int member; DateSetter setter; bool local; } kinds[] = {
        {D_SET_MILLISECONDS, DATE_SET_MILLISECONDS, true}, {D_SET_SECONDS, DATE_SET_SECONDS, true},
        {D_SET_MINUTES, DATE_SET_MINUTES, true},           {D_SET_HOURS, DATE_SET_HOURS, true},
        {D_SET_DATE, DATE_SET_DATE, true},                 {D_SET_MONTH, DATE_SET_MONTH, true},
        {D_SET_FULL_YEAR, DATE_SET_FULL_YEAR, true},
        {D_SET_UTC_MILLISECONDS, DATE_SET_MILLISECONDS, false}, {D_SET_UTC_SECONDS, DATE_SET_SECONDS, false},
        {D_SET_UTC_MINUTES, DATE_SET_MINUTES, false},           {D_SET_UTC_HOURS, DATE_SET_HOURS, false},
        {D_SET_UTC_DATE, DATE_SET_DATE, false},                 {D_SET_UTC_MONTH, DATE_SET_MONTH, false},
        {D_SET_UTC_FULL_YEAR, DATE_SET_FULL_YEAR, false},
    };
    for (const auto& kind : kinds) {
        if (kind.member != member) continue;
        *setter = kind.setter;
        *local = kind.local;
        return true;
    }
    // Without a match the two outputs stay unset, so they may be read only after a true answer.
    return false;
}

// Runs a setter member on *t; false when the member is not a setter.
static bool setter(const DateClassData* data, double* t, int member, ScriptValue* args)
{
    // The new time is built beside the old one, so a rejected value leaves the date unchanged.
    double updated = *t;
    bool stored = false;
    DateSetter kind;
    bool local;
    if (member == D_SET_TIME) {
        ScriptValue x = proc_arg(args, 1);
        if (x.tag == TagInteger || x.tag == TagDouble) {
            updated = x.tag == TagInteger ? (double)x.u.i : x.u.d;
            stored = date_time_in_range(updated);
        }
    } else if (member == D_SET_YEAR) {
        ScriptValue y = proc_arg(args, 1);
        // An integer year keeps its low 32 bits as a signed number, so 4294967395 counts as 99; a
        // double is floored.
        if (y.tag == TagInteger) stored = date_set_year(*t, data->local_offset, (double)(int32_t)y.u.i, &updated);
        else if (y.tag == TagDouble) stored = date_set_year(*t, data->local_offset, std::floor(y.u.d), &updated);
    } else if (setter_kind(member, &kind, &local)) {
        // Four is enough for the longest list, that of setHours: hours, minutes, seconds and
        // milliseconds.
        DateArgument components[4];
        int count = component_arguments(args, components, 4);
        stored = date_set_components(*t, data->local_offset, local, kind, components, count, &updated);
    } else {
        return false;
    }
    if (stored) *t = updated;
    // True means that the member was a setter, not that the date changed; the script then gets the
    // time value now held.
    return true;
}

static int instance_member(ScriptVM* vm, ClassDescriptor* cls, double* t, uint32_t atom, int member,
                           ScriptValue* args, ScriptValue* result)
{
    // The order of the tests decides the answer. toString and valueOf come in as atoms and may
    // have member -1, which matches no getter or setter. The getter branch is empty because getter
    // has already written the result.
    const DateClassData* data = data_of(cls);
    if (atom == vm->atom_to_string || member == D_TO_LOCALE_STRING) {
        set_text(vm, result, date_local_text(*t, data->local_offset));
    } else if (member == D_TO_GMT_STRING) {
        set_text(vm, result, date_gmt_text(*t));
    } else if (atom == vm->atom_value_of) {
        *result = value_int((int64_t)*t);
    } else if (getter(data, *t, member, result)) {
    } else if (setter(data, t, member, args)) {
        *result = value_int((int64_t)*t);
    } else {
        return 0;
    }
    return 1;
}

static int Date_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                       ScriptValue* args)
{
    int member = -1;
    for (int i = 0; i < D_COUNT; ++i)
        if (data_of(cls)->atoms[i] == atom) member = i;
    try {
        // Tried before the instance check so that parse and UTC work on the class object as well
        // as on a date.
        if (member >= 0 && static_member(vm, cls, member, args, result)) return 1;
        if (!instance) {
            // Without an instance only toString is left; other atoms are reported as not handled.
            if (atom != vm->atom_to_string) return 0;
            string_from_cstr(vm, result, "[object Date]");
            return 1;
        }
        return instance_member(vm, cls, (double*)instance, atom, member, args, result);
    } catch (const std::bad_alloc&) {
        // Building the texts can exhaust native memory, which becomes a script error here. The
        // call is relied on not to return, as no value follows it.
        vm_raise_out_of_memory(vm);
    }
}

static void Date_new(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    int64_t count = proc_arg_count(args);
    double t;
    if (count == 0) {
        t = date_from_number(now_of(cls));
    } else if (count == 1) {
        t = date_from_value(vm, cls, args[1]);
    } else {
        DateArgument components[7];
        int n = component_arguments(args, components, 7);
        // The components are meant as local time: date_utc reads them as UTC and the offset moves
        // the result. With an offset of 3600000, local midnight on 1 January 1970 is stored as
        // 3600000, and getHours subtracts the offset to give 0 again.
        t = date_utc(components, n) + data_of(cls)->local_offset;
    }
    // The block belongs to this function until class_bind succeeds; after that the class's destroy
    // procedure frees it.
    double* data = (double*)vm_calloc(vm, 1, sizeof(double));
    *data = t;
    try {
        class_bind(vm, result, cls, data);
    } catch (...) {
        vm_free(data);  // the instance never got attached
        throw;
    }
}

static void Date_call(ScriptVM* vm, ClassDescriptor* cls, void*, ScriptValue* result, ScriptValue*)
{
    try {
        // Calling Date without new ignores the arguments and gives the current local time as text,
        // not a date object.
        set_text(vm, result, date_local_text(date_from_number(now_of(cls)), data_of(cls)->local_offset));
    } catch (const std::bad_alloc&) {
        vm_raise_out_of_memory(vm);
    }
}

void Date_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    cls->call = Date_call;
    cls->method = Date_method;
    cls->property = vm_default_property;
    cls->construct = Date_new;
    cls->destroy = HostObject_FreeData;
    DateClassData* data = (DateClassData*)vm_calloc(vm, 1, sizeof(DateClassData));
    // Attached before the names are interned, so the class already owns the block if a later step
    // raises an error.
    cls->class_data = data;
    cls->free_class_data = vm_free;
    for (int i = 0; i < D_COUNT; ++i) data->atoms[i] = atom_intern(vm, member_names[i]);
    // A custom environment has to be set before this point to count for this class; the offset is
    // not read again afterwards.
    data->local_offset = current_environment.local_offset(current_environment.user);
    data->clock = current_environment.clock;
    class_bind_global(vm, cls, "Date");
}
