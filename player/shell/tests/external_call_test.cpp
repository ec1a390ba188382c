// The ExternalInterface bridge without a window: the XML value format both
// ways, requests from the movie against a small host class, the object
// handles, malformed requests, and calls from scripts into the movie.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corelib/corelib.h"
#include "engine/vm/calls.h"
#include "engine/vm/class.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/gc.h"
#include "engine/vm/script_interp.h"
#include "engine/vm/string.h"
#include "external_call.h"
#include "external_handles.h"
#include "external_xml.h"
#include "objects/desktop/appglobals/app_globals.h"

namespace {

// A host class with instance data, a method or two, a property and an
// event property, counting the instances it destroys.
struct CounterData {
    int64_t value;
    // Held in native memory, where the collector finds it only because Counter_mark reports it.
    ScriptValue on_event;
};
int g_counters_destroyed = 0;
// Indexes into the interned atoms, so the order must match kCounterMembers entry for entry; a
// mismatch would send one member's calls to another.
enum { kAdd, kAddCounter, kFire, kValue, kOnEvent };
const char* const kCounterMembers[] = {"add", "addCounter", "fire", "value", "onEvent"};

const uint32_t* Atoms(ClassDescriptor* cls) { return static_cast<const uint32_t*>(cls->class_data); }

// Starts from the first argument if it is an integer; a missing argument or another type starts at
// 0. The handler begins as undefined until onEvent is set.
void Counter_new(ScriptVM* vm, ClassDescriptor* cls, ScriptValue* args, ScriptValue* result)
{
    ScriptValue first = proc_arg(args, 1);
    auto* data = new CounterData{first.tag == TagInteger ? first.u.i : 0, value_undefined()};
    class_bind(vm, result, cls, data);
}

void Counter_delete(ClassDescriptor*, void* instance)
{
    // An object already emptied by a handle deletion has no instance. Returning here keeps the
    // count at one per real destruction, which the tests rely on.
    if (!instance) return;
    delete static_cast<CounterData*>(instance);
    g_counters_destroyed++;
}

// Keeps the event handler alive for as long as its counter is reachable. Without it a collection
// could free a handler that on_event still refers to.
void Counter_mark(ClassDescriptor* cls, void* instance)
{
    if (instance) heap_mark_value(cls->vm, static_cast<CounterData*>(instance)->on_event);
}

// Returns 1 when the call was handled, with the answer in result, and 0 when it was not, which the
// movie sees as undefined. Adding answers with the new total: a counter at 5 given add(2) yields
// 7.
int Counter_method(ScriptVM* vm, ClassDescriptor* cls, void* instance, uint32_t atom, ScriptValue* result,
                   ScriptValue* args)
{
    auto* data = static_cast<CounterData*>(instance);
    // The script object can outlive its instance after zelph_delete, so each access has to allow
    // for null.
    if (!data) return 0;
    ScriptValue first = proc_arg(args, 1);
    if (atom == Atoms(cls)[kAdd]) {
        data->value += value_as_int64(vm, first);
    } else if (atom == Atoms(cls)[kAddCounter]) {
        // The tag, the class and the instance are checked in this order before the cast: u.h is
        // only meaningful for a host object, and the instance is only a CounterData if the
        // descriptor is this class.
        if (first.tag != TagHostObject || first.u.h->descriptor != cls || !first.u.h->instance) return 0;
        data->value += static_cast<CounterData*>(first.u.h->instance)->value;
    } else if (atom == Atoms(cls)[kFire]) {
        ScriptValue handler = data->on_event;
        // The arguments go on to the handler unchanged, with a count one above what proc_arg_count
        // reports. In this way fire(7, "x") reaches the movie as the two arguments 7 and x.
        vm_call_value(vm, nullptr, handler, uint32_t(proc_arg_count(args) + 1), args);
        *result = vm->result;
        // Returns here so that the handler's answer is not replaced by the counter's value below.
        return 1;
    } else {
        return 0;
    }
    *result = value_int(data->value);
    return 1;
}

// Serves both directions: set chooses between storing from value and filling it in. The return of
// 1 means the name is known, not that something was stored.
int Counter_property(ScriptVM*, ClassDescriptor* cls, void* instance, uint32_t atom, int set, ScriptValue* value)
{
    auto* data = static_cast<CounterData*>(instance);
    if (!data) return 0;
    if (atom == Atoms(cls)[kValue]) {
        // A value that is no integer is ignored, yet the write still counts as handled.
        if (set && value->tag == TagInteger) data->value = value->u.i;
        if (!set) *value = value_int(data->value);
        return 1;
    }
    if (atom == Atoms(cls)[kOnEvent]) {
        if (set) data->on_event = *value;
        else *value = data->on_event;
        return 1;
    }
    return 0;
}

void Counter_Register(ScriptVM* vm)
{
    ClassDescriptor* cls = class_define(vm);
    // The count is taken from the array, so a new name needs only a matching entry in the enum.
    class_intern_members(vm, cls, kCounterMembers, sizeof kCounterMembers / sizeof kCounterMembers[0]);
    cls->construct = Counter_new;
    cls->destroy = Counter_delete;
    cls->mark = Counter_mark;
    cls->method = Counter_method;
    cls->property = Counter_property;
    class_bind_global(vm, cls, "Counter");
}

// What the movie was sent, and what it answers.
std::vector<std::u16string> g_movie_requests;
// The canned answer FakeMovie gives to every request; tests change it between calls.
std::u16string g_movie_reply;
// Stands in for the control that hosts the movie: it records the request and always reports
// success, so a test decides the outcome through the reply text alone.
bool FakeMovie(const std::u16string& request, std::u16string* reply)
{
    g_movie_requests.push_back(request);
    *reply = g_movie_reply;
    return true;
}

// Converts unit by unit without any encoding, which is right only for ASCII; keep the test texts
// within it.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }
std::u16string Widen(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Each test gets its own interpreter with the core classes, the application globals and Counter.
// Script is run directly through Eval, while Request and Invoke play the movie's side by passing
// XML to HandleExternalRequest.
class ExternalCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClassRegistrarList core = corelib_registrars();
        registrars_.assign(core.registrars, core.registrars + core.count);
        registrars_.push_back(AppGlobals_Register);  // _call, which the event functions use
        registrars_.push_back(Counter_Register);
        // The list only points into registrars_, so it is built after the last push_back, which
        // could move the array. Being a member, the array also stays in place for the whole test.
        ClassRegistrarList list{registrars_.data(), registrars_.size()};
        interp_ = interp_create(nullptr, &list);
        ASSERT_NE(nullptr, interp_);
        // Records the command, then evaluates its argument in the same interpreter, so that the
        // dispatcher's work leaves a real result for the reply.
        host_.run_command = [this](const char* command, const char* argument) {
            commands_.push_back(std::string(command) + ":" + argument);
            interp_eval_source(interp_, argument);
        };
        host_.send_to_movie = FakeMovie;
        // These globals outlive the fixture, so they are reset here or one test's counts would
        // leak into the next.
        g_counters_destroyed = 0;
        g_movie_requests.clear();
        g_movie_reply = u"<string>pong</string>";
    }
    void TearDown() override { interp_destroy(interp_); }

    // A failed assertion leaves only this helper and the calling test carries on. The value of the
    // last statement stays in vm->result, where the tests read it.
    void Eval(const char* source) { ASSERT_EQ(1, interp_eval_source(interp_, source)) << interp_->vm->message; }

    // The reply to a request, or "(none)".
    std::string Request(const std::string& xml)
    {
        std::optional<std::u16string> reply = HandleExternalRequest(interp_, Widen(xml), host_);
        // Keeps a request that failed outright, with no reply at all, apart from one answered with
        // <undefined/>.
        return reply ? Narrow(*reply) : "(none)";
    }
    // The arguments are inserted as raw XML, so callers do their own escaping.
    std::string Invoke(const std::string& name, const std::string& arguments)
    {
        return Request("<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>" + arguments +
                       "</arguments></invoke>");
    }
    // The handle number inside a "<number>N</number>" reply.
    static std::string HandleOf(const std::string& reply)
    {
        const std::string open = "<number>", close = "</number>";
        // Any other reply, such as <undefined/>, gives an empty string, which the callers assert
        // against.
        if (reply.compare(0, open.size(), open) != 0) return "";
        // For <number>12</number> the length is 19, and 19 - 8 - 9 leaves the 2 characters of 12.
        return reply.substr(open.size(), reply.size() - open.size() - close.size());
    }

    std::vector<ClassRegistrar> registrars_;
    ScriptInterp* interp_ = nullptr;
    ExternalCallHost host_;
    std::vector<std::string> commands_;
};

TEST(ExternalXmlNumber, ReadsIntegersInTheirBaseAndTheRestAsDoubles)
{
    // A leading 0x means base 16 and a leading 0 base 8, so 010 reads as 8. A D works as an
    // exponent sign like E: 2D2 is 2 * 100 = 200. Twenty nines do not fit 64 bits and become the
    // double 1e20, and empty text is the integer 0 rather than NaN.
    struct Case {
        const char16_t* text;
        int32_t tag;
        double value;
    } cases[] = {
        {u"12", TagInteger, 12},   {u"12.5", TagDouble, 12.5}, {u"1e3", TagDouble, 1000},
        {u"0x10", TagInteger, 16}, {u"010", TagInteger, 8},    {u"abc", TagNaN, 0},
        {u"", TagInteger, 0},      {u"-7", TagInteger, -7},    {u".5", TagDouble, 0.5},
        {u"2D2", TagDouble, 200},  {u"99999999999999999999", TagDouble, 1e20},
    };
    for (const Case& c : cases) {
        ScriptValue v = ReadXmlNumber(c.text);
        EXPECT_EQ(c.tag, v.tag) << Narrow(c.text);
        // For NaN the tag is the whole check, since there is no value to compare.
        if (v.tag == TagInteger) {
            EXPECT_EQ(int64_t(c.value), v.u.i) << Narrow(c.text);
        } else if (v.tag == TagDouble) {
            EXPECT_DOUBLE_EQ(c.value, v.u.d) << Narrow(c.text);
        }
    }
}

TEST_F(ExternalCall, ValuesTravelBothWays)
{
    // Three probes: echo shows the round trip, while size and field show what the script itself
    // received, which a round trip could hide.
    Eval("function echo(v) { return v; } function size(v) { return v.length; } function field(v) { return v.a; }");
    // The text null is the wire form of the empty string, hence size 0 for it and null for an
    // empty echo. Entities are decoded exactly once: &amp;lt; becomes the four characters &lt; and
    // not a single <. Array ids are positions, so ids 0 and 2 give length 3, and replies list them
    // in ascending order. Element names are accepted in upper case but written in lower case.
    struct Case {
        const char* function;
        const char* argument;
        const char* reply;
    } cases[] = {
        {"echo", "<number>12</number>", "<number>12</number>"},
        {"echo", "<number>12.5</number>", "<number>12.5</number>"},
        {"echo", "<NUMBER>0x10</NUMBER>", "<number>16</number>"},
        {"echo", "<number>abc</number>", "<number>NaN</number>"},
        {"echo", "<number>1e20</number>", "<number>1e+20</number>"},
        {"echo", "<true/>", "<true/>"},
        {"echo", "<false/>", "<false/>"},
        {"echo", "<null/>", "<null/>"},
        {"echo", "<undefined/>", "<undefined/>"},
        {"echo", "", "<undefined/>"},
        {"size", "<string>null</string>", "<number>0</number>"},
        {"echo", "<string></string>", "<string>null</string>"},
        {"size", "<string>&amp;lt;</string>", "<number>4</number>"},
        {"echo", "<string>&amp;lt;</string>", "<string>&amp;lt;</string>"},
        {"echo", "<string>&lt;a &amp; 'b'&gt;\"</string>", "<string>&lt;a &amp; &apos;b&apos;&gt;&quot;</string>"},
        {"size", "<array><property id=\"0\"><number>1</number></property>"
                 "<property id=\"2\"><string>x</string></property></array>",
         "<number>3</number>"},
        {"size", "<array></array>", "<number>0</number>"},
        {"echo", "<array><property id=\"1\"><string>b</string></property><property id=\"0\"><true/></property></array>",
         "<array><property id=\"0\"><true/></property><property id=\"1\"><string>b</string></property></array>"},
        {"field", "<object><property id=\"a\"><number>1</number></property><property id=\"b\"/></object>",
         "<number>1</number>"},
        {"echo", "<object><property id=\"a\"><array><property id=\"0\"><null/></property></array></property></object>",
         "<object><property id=\"a\"><array><property id=\"0\"><null/></property></array></property></object>"},
        // An element that is no value is left out of the arguments.
        {"echo", "<foo/><number>1</number>", "<number>1</number>"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.reply, Invoke(c.function, c.argument)) << c.argument;
}

TEST_F(ExternalCall, ScriptResultsAreWrittenInTheirXmlForm)
{
    // The number 5000000000 lies beyond 32 bits and must come back whole, and 0.1 must be written
    // in its short form rather than with the digits of its binary approximation.
    Eval("function big() { return 5000000000; } function tenth() { return 0.1; } function empty() { return \"\"; }"
         "function pair() { return [1, \"a\"]; } function record() { var o = new Object(); o.x = true; return o; }"
         "function nothing() {}");
    EXPECT_EQ("<number>5000000000</number>", Invoke("big", ""));
    EXPECT_EQ("<number>0.1</number>", Invoke("tenth", ""));
    EXPECT_EQ("<string>null</string>", Invoke("empty", ""));
    EXPECT_EQ("<array><property id=\"0\"><number>1</number></property><property id=\"1\"><string>a</string></property>"
              "</array>",
              Invoke("pair", ""));
    EXPECT_EQ("<object><property id=\"x\"><true/></property></object>", Invoke("record", ""));
    EXPECT_EQ("<undefined/>", Invoke("nothing", ""));
    // Calling a name that no script defined is answered like a function without a return value;
    // the movie cannot tell the two apart.
    EXPECT_EQ("<undefined/>", Invoke("absent", "<number>1</number>"));
    EXPECT_EQ("<undefined/>", Invoke("BIG", ""));  // global names keep their case
}

TEST_F(ExternalCall, MalformedOrIncompleteRequestsAnswerUndefined)
{
    Eval("function echo(v) { return v; }");
    // Each of these still gets a reply, unlike the nesting cases below, which get none. The last
    // one names a target but no method, so there is nothing to call.
    for (const char* request : {
             "",
             "not xml <<<",
             "<invoke name=\"echo\"><arguments><string>a & b</string></arguments></invoke>",  // bare ampersand
             "<invoke name=\"echo\"></invoke>",                                              // no arguments
             "<invoke><arguments><number>1</number></arguments></invoke>",                   // no name
             "<number>5</number>",                                                            // a single value
             "<invoke name=\"zelph_call\"><arguments><string>echo</string></arguments></invoke>",
         })
        EXPECT_EQ("<undefined/>", Request(request)) << request;

    // Nesting beyond what a reply may hold fails the whole request.
    std::string deep = "<null/>";
    // Each turn wraps the value in an array and a property, so 120 turns put 240 elements around
    // the null.
    for (int i = 0; i < 120; i++) deep = "<array><property id=\"0\">" + deep + "</property></array>";
    EXPECT_EQ("(none)", Invoke("echo", deep));
    // An array that contains itself has no bottom, so writing it out can end only by giving up,
    // and the request fails like the deep one.
    Eval("var loop = new Array(); loop[0] = loop; function cycle() { return loop; }");
    EXPECT_EQ("(none)", Invoke("cycle", ""));
}

// One counter is followed through its whole life: created at 5, 7 after adding 2, 10 after adding
// 3, then set to 1. The later steps depend on these values, so the order of the calls matters.
TEST_F(ExternalCall, TheMovieCreatesCallsAndDeletesHostObjects)
{
    std::string handle = HandleOf(Invoke("zelph_new", "<string>Counter</string><number>5</number>"));
    ASSERT_FALSE(handle.empty());
    std::string target = "<number>" + handle + "</number>";
    EXPECT_EQ("<number>7</number>", Invoke("zelph_call", target + "<string>add</string><number>2</number>"));
    // This variant takes the method's arguments as one array. The upper-case spelling shows that
    // the built-in names ignore case, while names of script functions do not.
    EXPECT_EQ("<number>10</number>",
              Invoke("ZELPH_CALL2", target + "<string>add</string><array><property id=\"0\"><number>3</number>"
                                             "</property></array>"));
    EXPECT_EQ("<number>10</number>", Invoke("zelph_getprop", target + "<string>value</string>"));
    // A successful write also answers undefined, so the read that follows is what proves it took
    // effect.
    EXPECT_EQ("<undefined/>", Invoke("zelph_setprop", target + "<string>value</string><number>1</number>"));
    EXPECT_EQ("<number>1</number>", Invoke("zelph_getprop", target + "<string>value</string>"));
    EXPECT_EQ("<undefined/>", Invoke("zelph_getprop", target + "<string>missing</string>"));

    // An object whose Identifier is a handle stands for the host object.
    Eval("var c = new Counter(100); var plain = new Object();");
    // A target can be a global's name instead of a handle. Here c holds 100 and the handle's
    // counter holds 1, giving 101.
    EXPECT_EQ("<number>101</number>",
              Invoke("zelph_call", "<string>c</string><string>addCounter</string>"
                                   "<object><property id=\"Identifier\">" + target + "</property></object>"));
    // A plain script object exists under that name but is no host object, so calls on it, and its
    // use as a class, give undefined.
    EXPECT_EQ("<undefined/>", Invoke("zelph_call", "<string>plain</string><string>add</string><number>1</number>"));
    EXPECT_EQ("<undefined/>", Invoke("zelph_new", "<string>plain</string>"));

    // Only the first deletion succeeds, and it destroys the instance at once. After that the
    // number is as unknown as one never given out, and a name is not accepted in place of a
    // handle.
    EXPECT_EQ("<true/>", Invoke("zelph_delete", target));
    EXPECT_EQ(1, g_counters_destroyed);
    EXPECT_EQ("<false/>", Invoke("zelph_delete", target));
    EXPECT_EQ("<false/>", Invoke("zelph_delete", "<number>12345</number>"));
    EXPECT_EQ("<false/>", Invoke("zelph_delete", "<string>c</string>"));
    EXPECT_EQ("<undefined/>", Invoke("zelph_call", target + "<string>add</string><number>2</number>"));
}

TEST_F(ExternalCall, EveryWriteOfAnObjectMakesANewHandleAndDeletingOneEmptiesTheObject)
{
    Eval("var c = new Counter(1); function same() { return c; }");
    // Both handles refer to the same counter, though each reply carried its own number.
    std::string first = HandleOf(Invoke("same", "")), second = HandleOf(Invoke("same", ""));
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_EQ("<true/>", Invoke("zelph_delete", "<number>" + first + "</number>"));
    EXPECT_EQ(1, g_counters_destroyed);
    // The second handle was not deleted itself, but the object behind it has lost its instance, so
    // Counter_method returns 0.
    EXPECT_EQ("<undefined/>", Invoke("zelph_call", "<number>" + second + "</number><string>add</string>"));
    Eval("typeof c.add(1);");  // the script's reference is an empty shell too
    EXPECT_TRUE(string_equals_ascii(interp_->vm->result, "undefined"));
    // Tearing the interpreter down early shows that the emptied object is not counted as destroyed
    // again. The replacement gives TearDown a live interpreter to destroy.
    interp_destroy(interp_);
    interp_ = interp_create(nullptr, nullptr);
    EXPECT_EQ(1, g_counters_destroyed);
}

TEST_F(ExternalCall, HandlesLiveUntilDeletedAndOnlyLiveNodesCount)
{
    ScriptVM* vm = interp_->vm;
    ScriptValue object = value_undefined();
    ASSERT_EQ(1, vm_construct(vm, "Counter", nullptr));
    object = vm->result;
    ASSERT_EQ(TagHostObject, object.tag);
    int64_t handle = MakeHandle(vm, object);
    // The local copy is cleared and a script fills a large array, so that the handle is what keeps
    // the counter through the forced collection.
    object = value_undefined();
    EXPECT_EQ(1, interp_eval_source(interp_, "var junk = new Array(); for (var i = 0; i < 10000; i++) junk[i] = i;"));
    heap_collect(vm, nullptr, vm->sp);
    ASSERT_NE(nullptr, FindHandle(vm, handle));  // the handle keeps its object
    EXPECT_EQ(0, g_counters_destroyed);
    // Numbers near a real handle, its negative and zero must all be looked up without a match,
    // since the movie can send any number.
    EXPECT_EQ(nullptr, FindHandle(vm, handle + 8));
    EXPECT_EQ(nullptr, FindHandle(vm, -handle));
    EXPECT_EQ(nullptr, FindHandle(vm, 0));
    // Releasing destroys the instance right away; no collection is needed for the count to reach
    // 1.
    ReleaseHandle(vm, FindHandle(vm, handle));
    EXPECT_EQ(1, g_counters_destroyed);
    EXPECT_EQ(nullptr, FindHandle(vm, handle));
}

TEST_F(ExternalCall, OnlyHandlesGivenToTheMovieCanBeFoundOrDeleted)
{
    // A root node some other part of the host holds (a timer's target, a
    // handler): a movie probing its address must not reach it.
    ScriptVM* vm = interp_->vm;
    ASSERT_EQ(1, vm_construct(vm, "Counter", nullptr));
    RootNode* other = vm_root_add(vm, vm->result);
    // The node's address is sent as a number, the same form in which the movie passes a handle.
    const int64_t address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(other));
    EXPECT_EQ(nullptr, FindHandle(vm, address));
    const std::string number = "<number>" + std::to_string(address) + "</number>";
    EXPECT_EQ("<false/>", Invoke("zelph_delete", number));
    EXPECT_EQ("<undefined/>", Invoke("zelph_call", number + "<string>add</string><number>1</number>"));
    // Releasing a node that is not a movie handle must do nothing: the root stays valid and its
    // counter alive. The code that added the root remains the one to remove it.
    ReleaseHandle(vm, other);
    EXPECT_TRUE(vm_root_is_valid(vm, other));
    EXPECT_EQ(0, g_counters_destroyed);
    EXPECT_EQ(TagHostObject, other->value.tag);
    vm_root_remove(vm, other);
}

TEST_F(ExternalCall, RunsAndEvaluationsGoThroughTheCommandDispatcher)
{
    // The reply of 3 comes from the fixture's run_command, which evaluates the text it is handed.
    EXPECT_EQ("<number>3</number>", Invoke("Zelph_Eval", "<string>1 + 2;</string>"));
    // The argument has to be a string. A number never reaches the dispatcher, so the list below
    // still holds just the one command.
    EXPECT_EQ("<undefined/>", Invoke("zelph_run", "<number>1</number>"));
    ASSERT_EQ(1u, commands_.size());
    // The command is passed on in the spelling the movie used.
    EXPECT_EQ("Zelph_Eval:1 + 2;", commands_[0]);
}

TEST_F(ExternalCall, ScriptsCallFunctionsOfTheMovie)
{
    // The definition runs inside vm_host_entry, which wants an int back, hence the cast of the
    // bool.
    ASSERT_TRUE(vm_host_entry(interp_->vm, false, true,
                              [&] { return int(DefineMovieFunction(interp_->vm, "movieFn", FakeMovie)); }));
    // An empty name is refused, as there would be nothing for a script to call.
    EXPECT_FALSE(DefineMovieFunction(interp_->vm, "", FakeMovie));
    Eval("var r = movieFn(1, \"a&b\", [true]);");
    // The script's arguments are escaped and nested just as in replies, so a&b is sent as a&amp;b
    // and the array as indexed properties.
    ASSERT_EQ(1u, g_movie_requests.size());
    EXPECT_EQ("<invoke name=\"movieFn\" returntype=\"xml\"><arguments><number>1</number><string>a&amp;b</string>"
              "<array><property id=\"0\"><true/></property></array></arguments></invoke>",
              Narrow(g_movie_requests[0]));
    // Evaluating the global alone puts its value in vm->result, where the check can read it.
    Eval("r;");
    EXPECT_TRUE(string_equals_ascii(interp_->vm->result, "pong"));

    // The movie does answer here, but with well-formed XML that is no value, and the script
    // receives undefined instead of an error.
    g_movie_reply = u"<invoke name=\"x\"/>";  // not a value
    Eval("r = movieFn();");
    Eval("typeof r;");
    EXPECT_TRUE(string_equals_ascii(interp_->vm->result, "undefined"));

    // Without a control to take the call, the answer is undefined.
    vm_host_entry(interp_->vm, false, true, [&] { return int(DefineMovieFunction(interp_->vm, "gone", nullptr)); });
    Eval("r = gone(1); typeof r;");
    EXPECT_TRUE(string_equals_ascii(interp_->vm->result, "undefined"));
    // The count is still 2, from the two movieFn calls: gone never got as far as FakeMovie.
    EXPECT_EQ(2u, g_movie_requests.size());
}

TEST_F(ExternalCall, TheMovieAttachesItsFunctionsToEvents)
{
    Eval("var c = new Counter(0);");
    // Arguments are the target, its event property and the movie's function. The script function
    // made for it ends up in the counter's on_event.
    EXPECT_EQ("<undefined/>",
              Invoke("zelph_seh", "<string>c</string><string>onEvent</string><string>onMovieEvent</string>"));
    g_movie_reply = u"<number>42</number>";
    // The full path: fire calls the stored handler, the handler sends the request to FakeMovie,
    // and the 42 it answers travels back as the result of fire.
    Eval("c.fire(7, \"x\");");
    EXPECT_EQ(42, interp_->vm->result.u.i);
    ASSERT_EQ(1u, g_movie_requests.size());
    EXPECT_EQ("<invoke name=\"onMovieEvent\" returntype=\"xml\"><arguments><number>7</number><string>x</string>"
              "</arguments></invoke>",
              Narrow(g_movie_requests[0]));

    // A handle target names its event function after the handle.
    std::string handle = HandleOf(Invoke("zelph_new", "<string>Counter</string>"));
    Invoke("zelph_seh", "<number>" + handle + "</number><string>onEvent</string><string>onMovieEvent</string>");
    // For a handle numbered 1234 the function is the global f1234_onEvent.
    Eval(("typeof f" + handle + "_onEvent;").c_str());
    EXPECT_TRUE(string_equals_ascii(interp_->vm->result, "function"));
    // Here the movie both starts the call and answers the event inside it, so a request to the
    // movie runs while the movie's own request is still being handled.
    EXPECT_EQ("<number>42</number>", Invoke("zelph_call", "<number>" + handle + "</number><string>fire</string>"));
    EXPECT_EQ(2u, g_movie_requests.size());
}

}  // namespace
