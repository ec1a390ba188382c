// The Math, Date and URI bindings and trace, driven through the engine's
// host calls with a pinned clock and time zone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/corelib/corelib.h"
#include "engine/corelib/date_class.h"
#include "engine/corelib/date_core.h"
#include "engine/corelib/math_rules.h"
#include "engine/vm/calls.h"
#include "engine/vm/class.h"
#include "engine/vm/string.h"
#include "engine/vm/tests/failing_allocations.h"

namespace {

// Drives the bindings from the host side, without compiling scripts. The fixture creates a VM
// under a fixed clock and a zone one hour east of UTC, then its helpers build argument arrays,
// make the engine call and root the result so that it outlives later calls. Tests compare value
// tags as well as contents, because integer and double results are distinct here. Trace lines are
// collected in a vector that the URI and out-of-memory tests inspect.
constexpr double kPinnedNow = 946684800123.0;  // 2000-01-01 00:00:00.123 UTC
// The offset is what must be added to local time to reach UTC, hence negative for the east:
// -3600000 ms reads back as -60 minutes from getTimezoneOffset, and midnight UTC shows as 01:00.
constexpr double kOneHourEast = -3600000.0;

double pinned_now(void*) { return kPinnedNow; }
double pinned_offset(void*) { return kOneHourEast; }

// Has the registrar signature, so it can be appended to the core list and run as part of
// vm_create.
void register_for_test(ScriptVM* vm)
{
    UriGlobals_Register(vm);
}

class Bindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The pinned environment has to be in place before vm_create and is reset at the end of
        // SetUp, so it does not stay set for other tests. The Date tests still expect the pinned
        // time afterwards, so the VM must go on using the environment it was created under.
        DateEnvironment pinned = {DateClock{pinned_now, nullptr}, pinned_offset, nullptr};
        date_set_environment(&pinned);
        ClassRegistrarList core = corelib_registrars();
        registrars.assign(core.registrars, core.registrars + core.count);
        registrars.push_back(register_for_test);
        ClassRegistrarList list = {registrars.data(), registrars.size()};
        vm = vm_create(kVmDefaultStackCells, 2, 0, 0, &list);
        ASSERT_NE(nullptr, vm);
        vm_set_trace_sink(vm, capture, &trace);
        date_set_environment(nullptr);
    }
    void TearDown() override
    {
        // The root nodes belong to the VM, so they are removed while it still exists.
        for (RootNode* node : roots) vm_root_remove(vm, node);
        vm_destroy(vm);
    }

    static void capture(void* user, const char* text) { static_cast<std::vector<std::string>*>(user)->push_back(text); }

    ScriptValue keep(const ScriptValue& value)
    {
        // Rooting protects the value from collection while a test makes further calls. The nodes
        // stay in `roots` until TearDown.
        roots.push_back(vm_root_add(vm, value));
        return roots.back()->value;
    }
    ScriptValue text(const char16_t* units)
    {
        // The length is counted up to the first NUL, so this helper cannot make a text that
        // contains one.
        ScriptValue v;
        string_make_copy(&v, (uint32_t)std::char_traits<char16_t>::length(units), vm, units);
        return keep(v);
    }
    ScriptValue global(const char* name) { return vm_global(vm, name); }

    // receiver.method(arguments...) through the engine; the result value.
    ScriptValue call(const ScriptValue& receiver, const char* method, std::vector<ScriptValue> arguments = {})
    {
        // The engine expects the argument count as the first cell, and the size passed along
        // includes that cell: pow(2, 10) is sent as {2, 2, 10} with size 3.
        arguments.insert(arguments.begin(), value_int((int64_t)arguments.size()));
        EXPECT_EQ(1, vm_call_method(vm, receiver, method, (uint32_t)arguments.size(), arguments.data())) << method;
        // vm->result is a single slot that the next call may overwrite, so the value is taken and
        // rooted at once.
        return keep(vm->result);
    }
    ScriptValue call_global(const char* name, std::vector<ScriptValue> arguments)
    {
        arguments.insert(arguments.begin(), value_int((int64_t)arguments.size()));
        EXPECT_EQ(1, vm_call_global(vm, name, nullptr, (uint32_t)arguments.size(), arguments.data())) << name;
        return keep(vm->result);
    }
    ScriptValue construct_date(std::vector<ScriptValue> arguments)
    {
        arguments.insert(arguments.begin(), value_int((int64_t)arguments.size()));
        // No array size is passed here, so the leading count is the only thing that tells how many
        // arguments follow.
        EXPECT_EQ(1, vm_construct(vm, "Date", arguments.data()));
        return keep(vm->result);
    }
    ScriptValue property(const char* class_name, const char* name, const ScriptValue* assign = nullptr)
    {
        ScriptValue cls = global(class_name);
        ClassDescriptor* d = cls.u.h->descriptor;
        ScriptValue value = assign ? *assign : value_undefined();
        // Calls the class's property hook directly with no instance. `value` serves both ways: it
        // carries the value to assign, or receives the one read.
        d->property(vm, d, nullptr, atom_intern(vm, name), assign != nullptr, &value);
        return value;
    }
    static std::string utf8ish(const ScriptValue& v)
    {
        // A value that is not a string yields its tag number, so a failed comparison shows what
        // came back. Units outside ASCII become '?'.
        if (v.tag != TagString) return "<tag " + std::to_string(v.tag) + ">";
        std::string s;
        for (uint32_t i = 0; i < v.u.s->length; i++) s += v.u.s->text[i] < 0x80 ? (char)v.u.s->text[i] : '?';
        return s;
    }

    ScriptVM* vm = nullptr;
    std::vector<ClassRegistrar> registrars;
    std::vector<RootNode*> roots;
    std::vector<std::string> trace;
};

TEST_F(Bindings, MathMembers)
{
    ScriptValue math = global("Math");
    // Two integers give an integer, and one double operand makes the result a double. With
    // integers 2 to the power -1 is cut from 0.5 to 0.
    ScriptValue r = call(math, "pow", {value_int(2), value_int(10)});
    EXPECT_EQ(TagInteger, r.tag);
    EXPECT_EQ(1024, r.u.i);
    r = call(math, "pow", {value_double(2.0), value_int(10)});
    EXPECT_EQ(TagDouble, r.tag);
    EXPECT_EQ(0, call(math, "pow", {value_int(2), value_int(-1)}).u.i);
    EXPECT_EQ(TagNaN, call(math, "pow", {value_int(2)}).tag);
    // Halves round towards positive infinity: 2.5 gives 3 but -2.5 gives -2. The 3e9 case needs a
    // result wider than 32 bits.
    EXPECT_EQ(3, call(math, "round", {value_double(2.5)}).u.i);
    EXPECT_EQ(-2, call(math, "round", {value_double(-2.5)}).u.i);
    EXPECT_EQ(3000000000LL, call(math, "round", {value_double(3e9)}).u.i);
    EXPECT_EQ(TagNaN, call(math, "max").tag);
    EXPECT_EQ(TagNaN, call(math, "min").tag);
    r = call(math, "max", {value_int(1), text(u"5")});
    EXPECT_EQ(TagDouble, r.tag);
    EXPECT_EQ(5.0, r.u.d);
    EXPECT_EQ(TagNaN, call(math, "sqrt").tag);
    EXPECT_EQ(2.0, call(math, "sqrt", {value_int(4)}).u.d);
    EXPECT_EQ(TagNaN, call(math, "abs", {text(u"abc")}).tag);
    EXPECT_EQ("[object Math]", utf8ish(call(math, "toString")));

    // Seeding the shared generator makes the next random value repeatable, so it can be compared
    // exactly.
    math_random_seed(math_random_shared(), 0);
    EXPECT_EQ(0.17082803610628972, call(math, "random").u.d);

    EXPECT_EQ(3.141592653589793, property("Math", "PI").u.d);
    ScriptValue one = value_int(1);
    // The assignment is ignored rather than stored, as the read that follows shows.
    property("Math", "E", &one);
    EXPECT_EQ(2.718281828459045, property("Math", "E").u.d);
}

TEST_F(Bindings, DateConstructionAndTexts)
{
    ScriptValue now = construct_date({});
    EXPECT_EQ((int64_t)kPinnedNow, call(now, "getTime").u.i);
    // The zone is printed as hours times 100 without zero padding, so one hour east reads GMT+100.
    EXPECT_EQ("Sat Jan 01 01:00:00 GMT+100 2000", utf8ish(call(now, "toString")));
    EXPECT_EQ("Sat, 01 Jan 2000 00:00:00 GMT", utf8ish(call(now, "toGMTString")));
    EXPECT_EQ(-60, call(now, "getTimezoneOffset").u.i);
    EXPECT_EQ(123, call(now, "getMilliseconds").u.i);

    ScriptValue epoch = construct_date({value_int(0)});
    EXPECT_EQ("Thu, 01 Jan 1970 00:00:00 GMT", utf8ish(call(epoch, "toGMTString")));

    // Months count from 0, so 11 is December, and getYear counts from 1900. Setting month 12
    // therefore carries over into January 2000.
    ScriptValue eve = construct_date({value_int(1999), value_int(11), value_int(31)});
    EXPECT_EQ(11, call(eve, "getMonth").u.i);
    EXPECT_EQ(31, call(eve, "getDate").u.i);
    EXPECT_EQ(99, call(eve, "getYear").u.i);
    call(eve, "setMonth", {value_int(12)});
    EXPECT_EQ(2000, call(eve, "getFullYear").u.i);
    EXPECT_EQ(0, call(eve, "getMonth").u.i);
    int64_t before = call(eve, "getTime").u.i;
    EXPECT_EQ(before, call(eve, "setDate", {text(u"7")}).u.i);  // a text argument changes nothing
    // 9e15 ms is beyond the 8.64e15 that ECMAScript allows for a date; the old time stays and is
    // returned.
    EXPECT_EQ(before, call(eve, "setTime", {value_double(9e15)}).u.i);
    EXPECT_EQ(5, call(eve, "setTime", {value_int(5)}).u.i);

    ScriptValue parsed = construct_date({text(u"12/25/1999")});
    EXPECT_EQ(25, call(parsed, "getDate").u.i);
    EXPECT_EQ(0, call(parsed, "getHours").u.i);
    // Text that cannot be read as a date gives the current time, not an invalid date. Date.parse
    // does the same below, but returns 0 without an argument.
    ScriptValue unparsable = construct_date({text(u"letters only")});
    EXPECT_EQ((int64_t)kPinnedNow, call(unparsable, "getTime").u.i);

    ScriptValue date_class = global("Date");
    EXPECT_EQ(946684800000LL, call(date_class, "UTC", {value_int(2000)}).u.i);
    EXPECT_EQ(0, call(date_class, "parse").u.i);
    EXPECT_EQ((int64_t)kPinnedNow, call(date_class, "parse", {text(u"abc def")}).u.i);
    EXPECT_EQ("[object Date]", utf8ish(call(date_class, "toString")));
    // getTime needs a Date instance, so calling it on the class fails with 0. The `call` helper
    // expects success and cannot be used here.
    EXPECT_EQ(0, vm_call_method(vm, date_class, "getTime", 1, std::vector<ScriptValue>{value_int(0)}.data()));

    ScriptValue as_function = call_global("Date", {});
    EXPECT_EQ("Sat Jan 01 01:00:00 GMT+100 2000", utf8ish(as_function));
}

TEST_F(Bindings, UriGlobals)
{
    // U+00E9 is escaped as its two UTF-8 bytes, C3 A9.
    EXPECT_EQ("%20%C3%A9", utf8ish(call_global("encodeURI", {text(u" \u00e9")})));
    EXPECT_EQ("%2F", utf8ish(call_global("encodeURIComponent", {text(u"/")})));
    // decodeURI leaves an escaped reserved character such as %2F alone, while decodeURIComponent
    // turns it into a slash.
    EXPECT_EQ("%2F", utf8ish(call_global("decodeURI", {text(u"%2F")})));
    EXPECT_EQ("/", utf8ish(call_global("decodeURIComponent", {text(u"%2F")})));
    EXPECT_EQ("", utf8ish(call_global("decodeURIComponent", {text(u"")})));
    EXPECT_EQ("12", utf8ish(call_global("encodeURI", {value_int(12)})));
    EXPECT_EQ(TagUndefined, call_global("encodeURI", {}).tag);
    EXPECT_TRUE(trace.empty());
    // E9 opens a three-byte UTF-8 sequence but nothing follows it. The C0 AF pair further down is
    // complete but overlong. Both calls succeed with undefined, and only the first writes a trace
    // line.
    EXPECT_EQ(TagUndefined, call_global("decodeURI", {text(u"%E9")}).tag);
    ASSERT_EQ(1u, trace.size());
    EXPECT_EQ("Invalid URI string", trace[0]);
    EXPECT_EQ(TagUndefined, call_global("decodeURIComponent", {text(u"%C0%AF")}).tag);
    EXPECT_EQ(1u, trace.size());  // a malformed sequence writes no trace line
}

}  // namespace

// A trace line that cannot grow fails the call as "Out of memory" and frees
// the text it had converted (the sanitizer build sees a leak otherwise).
TEST_F(Bindings, TraceOutOfMemoryFreesItsText)
{
    // The text is created before allocations start to fail, so the failure falls inside the trace
    // call. Its length forces the line to allocate.
    ScriptValue args[2] = {value_int(1), text(u"a text too long to be kept inside the line itself")};
    int answer;
    {
        // The inner scope ends the failures before the checks run, since those may allocate
        // themselves.
        FailingAllocations failing;
        answer = vm_call_global(vm, "trace", nullptr, 2, args);
    }
    EXPECT_EQ(0, answer);
    EXPECT_STREQ("Runtime error: Out of memory", vm->message);
    EXPECT_TRUE(trace.empty());
}
