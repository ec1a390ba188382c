// VARIANT conversion tables and the trace lines of failed COM calls, under
// Wine with the player's classes and the test automation server.
#include <windows.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/vm/array.h"
#include "engine/vm/convert.h"
#include "engine/vm/error.h"
#include "engine/vm/gc.h"
#include "engine/vm/script_interp.h"
#include "objects/desktop/activex/activex.h"
#include "objects/desktop/streams/string_stream.h"
#include "player/classes/class_registration.h"
#include "player/trace_log.h"

namespace {

// Gives each test a fresh interpreter and the means to feed it: run() evaluates script and leaves
// the last value in vm->result, host() wraps direct calls into the engine, and from_variant() and
// shown() turn a VARIANT into a short text that a table can compare.
class ComScript : public ::testing::Test {
protected:
    // A new probe straight from the server's class factory, as the integer
    // the ActiveXObject constructor takes over (the registry stays alone:
    // the corpus scripts register and unregister the server themselves).
    static std::string probe(bool typed)
    {
        // Loaded once per process and not freed, so the code of a probe that outlives this call
        // stays mapped. A failed load yields "0", which the constructor turns into a null object,
        // as the integer test below shows.
        static HMODULE server = LoadLibraryA("qv_com_probe.dll");
        EXPECT_NE(nullptr, server);
        if (!server) return "0";
        auto get_class = (HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**))(void*)GetProcAddress(
            server, "DllGetClassObject");
        const CLSID probe_clsid = {0x6A1B7C13, 0x3D2E, 0x4F50, {0x9A, 0x61, 0x7B, 0x8C, 0x9D, 0x0E, 0x1F, 0x21}};
        const CLSID late_clsid = {0x6A1B7C15, 0x3D2E, 0x4F50, {0x9A, 0x61, 0x7B, 0x8C, 0x9D, 0x0E, 0x1F, 0x21}};
        IClassFactory* factory = nullptr;
        IDispatch* object = nullptr;
        if (FAILED(get_class(typed ? probe_clsid : late_clsid, IID_IClassFactory, (void**)&factory))) return "0";
        // CreateInstance returns the object with one reference. It is not released here because
        // the ActiveXObject that receives the integer takes it over, so each text returned should
        // go to exactly one constructor. If creation fails, object stays null and the text is "0".
        factory->CreateInstance(nullptr, IID_IDispatch, (void**)&object);
        factory->Release();
        return std::to_string((uintptr_t)object);
    }
    void SetUp() override
    {
        static const ClassRegistrarList list = player_class_registrars();
        interp = interp_create(nullptr, &list);
        ASSERT_NE(nullptr, interp);
        vm = interp->vm;
    }
    void TearDown() override { interp_destroy(interp); }

    // Runs the source; its last value stays in vm->result.
    void run(const std::string& source) { ASSERT_TRUE(interp_eval_source(interp, source.c_str())) << vm->message; }

    // Host work under an error record of its own.
    template <class Work>
    void host(Work&& work)
    {
        vm_host_entry(vm, false, false, [&] {
            work();
            return 1;
        });
    }

    // The value's text as the script sees it, with its type.
    std::string shown(const ScriptValue& value)
    {
        // Builds "type:text": the number 5 gives "number:5" and undefined gives
        // "undefined:undefined". Characters are narrowed to char, so expected strings have to stay
        // within ASCII.
        std::string out;
        host([&] {
            ScriptValue type, text;
            value_typeof(vm, value, &type);
            value_to_string(vm, value, &text);
            for (const ScriptValue* s : {&type, &text}) {
                for (uint32_t i = 0; i < s->u.s->length; ++i) out += (char)s->u.s->text[i];
                if (s == &type) out += ":";
            }
        });
        return out;
    }

    // wanted is the VARTYPE to try first, with VT_VARIANT for no preference. The value starts as
    // undefined, so a conversion that writes nothing shows as "undefined:undefined"; answer tells
    // that case from a conversion that succeeded with undefined.
    std::string from_variant(VARTYPE wanted, const VARIANT& v, int* answer = nullptr)
    {
        ScriptValue value = value_undefined();
        int converted = 0;
        host([&] { converted = VariantToValue(vm, &value, wanted, v); });
        if (answer) *answer = converted;
        vm->result = value;
        return shown(value);
    }

    ScriptInterp* interp = nullptr;
    ScriptVM* vm = nullptr;
};

// Reads the length from the BSTR, so embedded NULs count, and gives a null BSTR the text "(null)"
// to keep it apart from an empty one.
std::wstring bstr_text(BSTR text) { return text ? std::wstring(text, SysStringLen(text)) : L"(null)"; }

// Runs each source and checks the VARTYPE that ValueToVariant picks. Integers, finite fractions,
// strings and undefined have a form of their own, while booleans, null, NaN and plain objects come
// out as VT_EMPTY.
TEST_F(ComScript, ScriptValuesBecomeVariantsByTheUntypedRule)
{
    struct Case {
        const char* source;
        VARTYPE vt;
        const wchar_t* text;  // the VARIANT as text, for types that have one
    } cases[] = {
        {"undefined", VT_NULL, nullptr},
        {"5", VT_I4, L"5"},
        {"0x100000007", VT_I4, L"7"},  // the low 32 bits
        {"-1", VT_I4, L"-1"},
        {"'text'", VT_BSTR, L"text"},
        {"''", VT_BSTR, L""},
        {"2.5", VT_R8, L"2.5"},
        {"true", VT_EMPTY, nullptr},
        {"null", VT_EMPTY, nullptr},
        {"NaN", VT_EMPTY, nullptr},
        {"({a: 1})", VT_EMPTY, nullptr},
        {"Math", VT_EMPTY, nullptr},
        {"ActiveXObject", VT_DISPATCH, nullptr},  // the class object: no dispatch
    };
    for (const Case& c : cases) {
        run(c.source);
        VARIANT v;
        host([&] { ValueToVariant(vm, vm->result, &v); });
        EXPECT_EQ(c.vt, v.vt) << c.source;
        if (c.text) {
            VARIANT text;
            // VariantChangeTypeEx clears its destination first, so text must be initialised. The
            // fixed locale 0x409 keeps the decimal point in "2.5" whatever the user's settings
            // are.
            VariantInit(&text);
            ASSERT_EQ(S_OK, VariantChangeTypeEx(&text, &v, 0x409, 0, VT_BSTR)) << c.source;
            EXPECT_EQ(std::wstring(c.text), bstr_text(text.bstrVal)) << c.source;
            VariantClear(&text);
        }
        if (v.vt == VT_DISPATCH) {
            EXPECT_EQ(nullptr, v.pdispVal);
        }
        VariantClear(&v);
    }
}

// The first element decides the array's type: a string there makes VT_BSTR elements, anything else
// makes VT_VARIANT elements, and the empty array falls to the second form.
TEST_F(ComScript, ArraysBecomeSafeArraysOfTextOrVariants)
{
    // Element 0 a string: every element as text, holes as null BSTRs.
    run("var a = ['a', 1, 2.5]; a[4] = true; a");
    VARIANT v;
    host([&] { ValueToVariant(vm, vm->result, &v); });
    ASSERT_EQ(VT_ARRAY | VT_BSTR, v.vt);
    ASSERT_EQ(5u, v.parray->rgsabound[0].cElements);
    EXPECT_EQ(0, v.parray->rgsabound[0].lLbound);
    BSTR* texts = (BSTR*)v.parray->pvData;
    EXPECT_EQ(L"a", bstr_text(texts[0]));
    EXPECT_EQ(L"1", bstr_text(texts[1]));
    EXPECT_EQ(L"2.5", bstr_text(texts[2]));
    EXPECT_EQ(nullptr, texts[3]);
    EXPECT_EQ(L"true", bstr_text(texts[4]));
    VariantClear(&v);

    // Otherwise VARIANTs by the same rule, holes empty, nested arrays too.
    run("var b = [1, 'x']; b[3] = [2]; b");
    host([&] { ValueToVariant(vm, vm->result, &v); });
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, v.vt);
    ASSERT_EQ(4u, v.parray->rgsabound[0].cElements);
    VARIANT* items = (VARIANT*)v.parray->pvData;
    EXPECT_EQ(VT_I4, items[0].vt);
    EXPECT_EQ(VT_BSTR, items[1].vt);
    EXPECT_EQ(VT_EMPTY, items[2].vt);
    EXPECT_EQ(VT_ARRAY | VT_VARIANT, items[3].vt);
    VariantClear(&v);

    run("[]");
    host([&] { ValueToVariant(vm, vm->result, &v); });
    ASSERT_EQ(VT_ARRAY | VT_VARIANT, v.vt);
    EXPECT_EQ(0u, v.parray->rgsabound[0].cElements);
    VariantClear(&v);
}

TEST_F(ComScript, DatesStreamsAndObjectsCrossAsTheirComForms)
{
    VARIANT v;
    run("new Date(0)");
    host([&] { ValueToVariant(vm, vm->result, &v); });
    EXPECT_EQ(VT_DATE, v.vt);
    // Time 0 is 1970-01-01, which lies 25569 days after the OLE day zero, 1899-12-30.
    EXPECT_DOUBLE_EQ(25569.0, v.date);

    ScriptValue stream;
    host([&] { StreamFromBytes(vm, &stream, "abc", 3); });
    vm->result = stream;
    host([&] { ValueToVariant(vm, stream, &v); });
    ASSERT_EQ(VT_ARRAY | VT_UI1, v.vt);
    ASSERT_EQ(3u, v.parray->rgsabound[0].cElements);
    EXPECT_EQ(0, memcmp(v.parray->pvData, "abc", 3));
    VariantClear(&v);

    host([&] { StreamFromBytes(vm, &stream, "", 0); });
    vm->result = stream;
    host([&] { ValueToVariant(vm, stream, &v); });
    // An empty stream gives no array with zero elements but VT_EMPTY, unlike the empty script
    // array above.
    EXPECT_EQ(VT_EMPTY, v.vt);

    // A dispatch in a VARIANT holds a reference of its own.
    run("new ActiveXObject(" + probe(true) + ")");
    ActiveXObjectData* data = ActiveXObject_DataOf(vm, vm->result);
    ASSERT_NE(nullptr, data);
    host([&] { ValueToVariant(vm, vm->result, &v); });
    ASSERT_EQ(VT_DISPATCH, v.vt);
    EXPECT_EQ(data->dispatch, v.pdispVal);
    // Release returns the count that remains, so the pair reads it without changing it: two
    // references held, three after AddRef, two after Release. The exact number relies on the
    // probe's Release returning its true count.
    data->dispatch->AddRef();
    EXPECT_EQ(2u, data->dispatch->Release());  // the object's and the VARIANT's remain
    VariantClear(&v);
}

// Each row names a VARTYPE, fills the union, and states the expected text and answer. The answer
// is 1 when the type is handled, even if the value is then undefined, as for a null VT_DISPATCH;
// it is 0 for VT_EMPTY, VT_NULL and types such as VT_I8 and VT_UI4. Currency counts
// ten-thousandths, so 12345 gives 1.2345. A date becomes milliseconds since 1970: 25570.5 - 25569
// is 1.5 days, or 129600000 ms.
TEST_F(ComScript, VariantsBecomeScriptValuesByTheirType)
{
    VARIANT v;
    VariantInit(&v);
    struct Case {
        VARTYPE vt;
        void (*fill)(VARIANT*);
        const char* expected;
        int answer;
    } cases[] = {
        {VT_I2, [](VARIANT* v) { v->iVal = -2; }, "number:-2", 1},
        {VT_I4, [](VARIANT* v) { v->lVal = -70000; }, "number:-70000", 1},
        {VT_ERROR, [](VARIANT* v) { v->scode = DISP_E_PARAMNOTFOUND; }, "number:-2147352572", 1},
        {VT_UI1, [](VARIANT* v) { v->bVal = 200; }, "number:200", 1},
        {VT_R4, [](VARIANT* v) { v->fltVal = 0.5f; }, "number:0.5", 1},
        {VT_R8, [](VARIANT* v) { v->dblVal = -1.25; }, "number:-1.25", 1},
        {VT_CY, [](VARIANT* v) { v->cyVal.int64 = 12345; }, "number:1.2345", 1},
        {VT_DECIMAL, [](VARIANT* v) { VarDecFromR8(2.5, &v->decVal); }, "number:2.5", 1},
        {VT_DATE, [](VARIANT* v) { v->date = 25570.5; }, "number:1.296e+08", 1},
        {VT_BOOL, [](VARIANT* v) { v->boolVal = VARIANT_TRUE; }, "boolean:true", 1},
        {VT_BSTR, [](VARIANT* v) { v->bstrVal = nullptr; }, "string:", 1},
        {VT_DISPATCH, [](VARIANT* v) { v->pdispVal = nullptr; }, "undefined:undefined", 1},
        {VT_EMPTY, [](VARIANT*) {}, "undefined:undefined", 0},
        {VT_NULL, [](VARIANT*) {}, "undefined:undefined", 0},
        {VT_I8, [](VARIANT* v) { v->llVal = 5; }, "undefined:undefined", 0},
        {VT_UI4, [](VARIANT* v) { v->ulVal = 5; }, "undefined:undefined", 0},
    };
    for (const Case& c : cases) {
        VariantInit(&v);
        v.vt = c.vt;
        c.fill(&v);
        int answer = -1;
        EXPECT_EQ(c.expected, from_variant(VT_VARIANT, v, &answer)) << c.vt;
        EXPECT_EQ(c.answer, answer) << c.vt;
    }

    // Up to the first NUL.
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(L"ab\0cd", 5);
    EXPECT_EQ("string:ab", from_variant(VT_VARIANT, v));
    // A wanted type is tried first; the VARIANT keeps what it holds.
    SysFreeString(v.bstrVal);
    // The BSTR is replaced by hand because v keeps vt = VT_BSTR throughout. The checks below ask
    // for a number, for a type it cannot become, and for VT_EMPTY, which yields undefined and the
    // answer 0.
    v.bstrVal = SysAllocString(L"42");
    EXPECT_EQ("number:42", from_variant(VT_I4, v));
    EXPECT_EQ(L"42", bstr_text(v.bstrVal));
    EXPECT_EQ("string:42", from_variant(VT_DISPATCH, v));  // no such change: its own type
    int answer = -1;
    EXPECT_EQ("undefined:undefined", from_variant(VT_EMPTY, v, &answer));
    EXPECT_EQ(0, answer);
    VariantClear(&v);

    // References.
    LONG number = 9;
    // number, text and inner stay owned by the test: the VARIANTs below only point at them, so v
    // needs no clearing after the loop and text is freed on its own.
    BSTR text = SysAllocString(L"ref");
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_R8;
    inner.dblVal = 0.25;
    struct RefCase {
        VARTYPE vt;
        void* pointer;
        const char* expected;
        int answer;
    } refs[] = {
        {VT_BYREF | VT_I4, &number, "number:9", 1},
        {VT_BYREF | VT_BSTR, &text, "string:ref", 1},
        {VT_BYREF | VT_BSTR, nullptr, "string:", 1},
        {VT_BYREF | VT_VARIANT, &inner, "number:0.25", 1},
        {VT_BYREF | VT_VARIANT, nullptr, "undefined:undefined", 0},
        {VT_BYREF | VT_I2, &number, "undefined:undefined", 0},
    };
    // A null VT_BSTR reference reads as an empty string, but a null VT_VARIANT reference is
    // refused, and so is VT_I2 by reference although VT_I4 is accepted.
    for (const RefCase& r : refs) {
        v.vt = r.vt;
        v.byref = r.pointer;
        EXPECT_EQ(r.expected, from_variant(VT_VARIANT, v, &answer)) << r.vt;
        EXPECT_EQ(r.answer, answer) << r.vt;
    }
    SysFreeString(text);
}

TEST_F(ComScript, SafeArraysKeepTheirIndexesOrCrossAsBytes)
{
    // Three elements with lower bound 1, to tell the SAFEARRAY's indexes from positions counted
    // from 0: "x" has to land at 1 and "z" at 3, with nothing at 0 or 2.
    SAFEARRAYBOUND from_one = {3, 1};
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = SafeArrayCreate(VT_BSTR, 1, &from_one);
    BSTR* texts = (BSTR*)v.parray->pvData;
    texts[0] = SysAllocString(L"x");
    texts[2] = SysAllocString(L"z");  // texts[1] stays null and is skipped
    ScriptValue array = value_undefined();
    host([&] { VariantToValue(vm, &array, VT_VARIANT, v); });
    vm->result = array;
    ASSERT_EQ(TagArray, array.tag);
    EXPECT_EQ(3u, array.u.a->length);  // the count, while the indexes are the SAFEARRAY's own: 1 to 3
    EXPECT_EQ(nullptr, array_lookup(vm, array, 0));
    ASSERT_NE(nullptr, array_lookup(vm, array, 1));
    EXPECT_EQ("string:x", shown(*array_lookup(vm, array, 1)));
    EXPECT_EQ(nullptr, array_lookup(vm, array, 2));
    ASSERT_NE(nullptr, array_lookup(vm, array, 3));
    EXPECT_EQ("string:z", shown(*array_lookup(vm, array, 3)));
    VariantClear(&v);

    // Two dimensions: the raw elements as a StringStream.
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 0}};
    v.vt = VT_ARRAY | VT_I2;
    v.parray = SafeArrayCreate(VT_I2, 2, bounds);
    ScriptValue stream = value_undefined();
    host([&] { VariantToValue(vm, &stream, VT_VARIANT, v); });
    vm->result = stream;
    MemoryStream* bytes = StringStream_StreamOf(vm, stream);
    ASSERT_NE(nullptr, bytes);
    // 3 x 2 elements of two bytes each make 12 bytes.
    EXPECT_EQ(12u, GetStreamLength(bytes));
    VariantClear(&v);

    // Bytes likewise, also through a reference.
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = SafeArrayCreateVector(VT_UI1, 0, 5);
    // pparray needs the address of a SAFEARRAY*, so held supplies one. The array still belongs to
    // v; ref borrows it and is not cleared.
    SAFEARRAY* held = v.parray;
    VARIANT ref;
    VariantInit(&ref);
    ref.vt = VT_BYREF | VT_ARRAY | VT_UI1;
    ref.pparray = &held;
    host([&] { VariantToValue(vm, &stream, VT_VARIANT, ref); });
    vm->result = stream;
    ASSERT_NE(nullptr, StringStream_StreamOf(vm, stream));
    EXPECT_EQ(5u, GetStreamLength(StringStream_StreamOf(vm, stream)));
    VariantClear(&v);
}

TEST_F(ComScript, OutParametersAreWrittenThroughTheirReferences)
{
    CHAR i1 = 0;
    SHORT i2 = 0;
    LONG i4 = 0;
    FLOAT r4 = 0;
    DOUBLE r8 = 0;
    CY cy{};
    DATE date = 1;
    VARIANT_BOOL flag = 0;
    BSTR text = SysAllocString(L"old");
    VARIANT any;
    VariantInit(&any);
    any.vt = VT_BSTR;
    any.bstrVal = SysAllocString(L"old");
    struct Case {
        const char* value;
        VARTYPE vt;
        void* target;
    } cases[] = {
        {"0x1ff", VT_I1, &i1},  {"70000", VT_I2, &i2}, {"'12'", VT_I4, &i4},    {"7.9", VT_I4, &i4},
        {"1.5", VT_R4, &r4},    {"3", VT_R8, &r8},     {"2.5", VT_CY, &cy},     {"new Date(0)", VT_DATE, &date},
        {"'x'", VT_BOOL, &flag}, {"12", VT_BSTR, &text}, {"[1]", VT_VARIANT, &any},
    };
    for (const Case& c : cases) {
        run(c.value);
        VARIANT target;
        target.vt = VT_BYREF | c.vt;
        target.byref = c.target;
        host([&] { StoreValueByRef(vm, vm->result, &target); });
    }
    // 0x1ff keeps its low byte 0xff, which is -1 as a signed char.
    EXPECT_EQ(-1, i1);
    EXPECT_EQ(4464, i2);  // 70000 in 16 bits
    EXPECT_EQ(7, i4);     // the last store: 7.9 truncated
    EXPECT_FLOAT_EQ(1.5f, r4);
    EXPECT_DOUBLE_EQ(3.0, r8);
    EXPECT_EQ(25000, cy.int64);
    EXPECT_DOUBLE_EQ(25569.0, date);
    EXPECT_EQ(VARIANT_TRUE, flag);
    EXPECT_EQ(L"12", bstr_text(text));
    EXPECT_EQ(VT_ARRAY | VT_VARIANT, any.vt);

    // A NaN stores nothing; a non-Date stores no date.
    run("'not a number'");
    VARIANT target;
    target.vt = VT_BYREF | VT_I4;
    target.plVal = &i4;
    // The string does not convert to a number, so i4 keeps 7 from the loop. The same string is
    // still in vm->result for the date check that follows.
    host([&] { StoreValueByRef(vm, vm->result, &target); });
    EXPECT_EQ(7, i4);
    target.vt = VT_BYREF | VT_DATE;
    target.pdate = &date;
    host([&] { StoreValueByRef(vm, vm->result, &target); });
    EXPECT_DOUBLE_EQ(25569.0, date);
    SysFreeString(text);
    VariantClear(&any);
}

// Binary mode keeps the "\r\n" pairs that the caller compares. A file that cannot be opened gives
// an empty string.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST_F(ComScript, FailedCallsWriteOneTraceLineEach)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + "qv-activex-trace-" + std::to_string(GetCurrentProcessId()) + ".log";
    ASSERT_TRUE(OpenTraceFile(path));
    // Each Fail argument picks one way for Probe::Invoke to fail: 1 leaves EXCEPINFO empty, 2
    // fills it, 3 defers the filling, and 4 returns E_INVALIDARG. The failed creation of
    // 'No.Such.Server' writes no line, since the expected text starts with that of p.Fail(1). The
    // late object's line equals the typed one's.
    run("var p = new ActiveXObject(" + probe(true) + ");"
        "var late = new ActiveXObject(" + probe(false) + ");"
        "var none = new ActiveXObject('No.Such.Server');"
        "p.Fail(1); p.Fail(2); p.Fail(3); late.Fail(2); p.Fail(4); 0");
    CloseTraceFile();
    std::string lines = read_file(path);
    DeleteFileA(path.c_str());
    std::string expected_start = ":. See also: .\r\n"
                                 "Probe:it broke. See also: probe.hlp.\r\n"
                                 "Deferred:filled in late. See also: .\r\n"
                                 "Probe:it broke. See also: probe.hlp.\r\n";
    ASSERT_GE(lines.size(), expected_start.size());
    EXPECT_EQ(expected_start, lines.substr(0, expected_start.size()));
    // E_INVALIDARG: the system's text on a line of its own.
    std::string last = lines.substr(expected_start.size());
    EXPECT_GT(last.size(), 2u);
    EXPECT_EQ("\r\n", last.substr(last.size() - 2));
    // The first line break is also the last, so the system's text takes exactly one line. Its
    // wording is not compared.
    EXPECT_EQ(last.size() - 2, last.find("\r\n"));
}

TEST_F(ComScript, HandlersLiveAsLongAsTheirObjectAndASweptObjectLetsGo)
{
    std::vector<std::string> lines;
    vm_set_trace_sink(
        vm, [](void* user, const char* text) { ((std::vector<std::string>*)user)->push_back(text); }, &lines);
    // Collects as often as the VM allows, so a handler that nothing but the object's event
    // connection holds would be lost in the garbage loop if the object did not keep it alive.
    vm->collect_at_every_check = true;
    vm->heap.threshold = 0;
    run("var p = new ActiveXObject(" + probe(true) + ");"
        "p.Ping = function (n, text) { trace('ping ' + n + ' ' + text); };"
        "for (var i = 0; i < 50; i++) { var garbage = [i, 'x' + i, {a: i}]; }"
        "p.Fire(1);"
        // A second object over the same server takes the one connection...
        "var q = p.Self; q.Ping = function (n) { trace('other ' + n); }; p.Fire(1); q = null;"
        "for (var i = 0; i < 50; i++) { var garbage = [i]; }"
        // ...and gives it back when the collector sweeps it.
        "trace('clients ' + p.Clients());"
        "p.Fire(1); 0");
    // Three calls of Fire give two event lines. While q's handler is connected p's is not called,
    // because the point takes one client; after the sweep the point has none, so the last Fire
    // traces nothing.
    std::vector<std::string> expected = {"ping 7 hello", "other 7", "clients 0"};
    EXPECT_EQ(expected, lines);
}

// A COM object of this program that answers IUnknown only.
class UnknownOnly : public IUnknown {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        *out = IsEqualIID(iid, IID_IUnknown) ? this : nullptr;
        if (!*out) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references; }
    STDMETHODIMP_(ULONG) Release() override { return --references; }
    ULONG references = 1;
};

TEST_F(ComScript, AnIntegerBecomesADispatchOnlyWhenItNamesOne)
{
    auto make = [&](uintptr_t address) {
        run("String(new ActiveXObject(" + std::to_string(address) + "))");
        return shown(vm->result);
    };
    // Readable memory whose "vtable" is data, not code: never called.
    static uintptr_t heap_slots[3] = {(uintptr_t)&heap_slots, (uintptr_t)&heap_slots, (uintptr_t)&heap_slots};
    // The address of data_object plays the interface pointer and its value the vtable, whose slots
    // point back at data where a method's code would have to be.
    static uintptr_t* data_object = heap_slots;
    EXPECT_EQ("string:null", make((uintptr_t)&data_object));
    // A first word that names no readable memory.
    static uintptr_t wild = 0x10;
    EXPECT_EQ("string:null", make((uintptr_t)&wild));
    EXPECT_EQ("string:null", make(0));
    // A real object without IDispatch keeps the reference it was handed.
    UnknownOnly unknown;
    EXPECT_EQ("string:null", make((uintptr_t)&unknown));
    // Still 1: the constructor gave back whatever it had taken and did not consume the caller's
    // reference.
    EXPECT_EQ(1u, unknown.references);
    // A dispatch is taken over with its one reference.
    EXPECT_EQ("string:[object ActiveXObject]", make(std::stoul(probe(true))));
}

TEST_F(ComScript, EnumeratorsNobodyTakesAreReleased)
{
    // A second LoadLibrary of the same DLL returns the same module, so can_unload reads the
    // counter behind the probes of this process. It has to be zero at the start, which means the
    // tests before this one must have left no server object alive.
    static HMODULE server = LoadLibraryA("qv_com_probe.dll");
    ASSERT_NE(nullptr, server);
    auto can_unload = (HRESULT(STDAPICALLTYPE*)())(void*)GetProcAddress(server, "DllCanUnloadNow");
    ASSERT_NE(nullptr, can_unload);
    ASSERT_EQ(S_OK, can_unload());
    // Reading _NewEnum gives the script a number, and new Enumerator asks for an enumerator of its
    // own; item() then returns the first name, hence "number one".
    run("var p = new ActiveXObject(" + probe(true) + "); var things = p.Things;"
        "var n = things._NewEnum; var kind = typeof n;"
        "var e = new Enumerator(things); var first = e.item();"
        "kind + ' ' + first");
    EXPECT_EQ("string:number one", shown(vm->result)) << vm->message;
    run("p = null; things = null; n = null; e = null; 0");
    // Setting the variables to null only makes the objects unreachable; the collection releases
    // their COM references.
    heap_collect(vm, nullptr, nullptr);
    EXPECT_EQ(S_OK, can_unload());  // the enumerators went with their objects
}

}  // namespace
