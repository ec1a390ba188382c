// The Application object's portable rules: command-line items, the Base URL,
// the forms of setInterval and the checks of a mask file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/vm/class.h"
#include "engine/vm/string.h"
#include "engine/vm/script_interp.h"
#include "objects/desktop/application/application_rules.h"

namespace {

using Items = std::vector<std::string>;

TEST(ApplicationRules, CommandLineItems)
{
    struct Case {
        const char* line;
        Items items;
    } cases[] = {
        {"\"C:\\Program Files\\app.exe\" a \"b c\" '' d", {"a", "b c", "d"}},
        {"C:\\app.exe", {}},
        {"\"C:\\app.exe\"", {}},
        {"app.exe   ", {}},
        {"app.exe\ta b", {"b"}},          // a tab does not end an unquoted token
        {"app.exe \"\" x", {"x"}},         // an empty pair of quotes counts for nothing
        {"app.exe 'one two'\"three\"", {"one two", "three"}},
        {"app.exe \"open to the end", {"open to the end"}},
        {"\"unclosed program", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.items, CommandLineItems(c.line)) << c.line;
}

TEST(ApplicationRules, FolderBaseUrl)
{
    EXPECT_EQ("file:///C:/Program Files/app/", FolderBaseUrl("C:\\Program Files\\app\\"));
    EXPECT_EQ("file:///C:/data/", FolderBaseUrl("C:\\data"));
    EXPECT_EQ("file:///C:/data/", FolderBaseUrl("C:/data/"));
}

class IntervalForms : public ::testing::Test {
protected:
    void SetUp() override { interp_ = interp_create(nullptr); }
    void TearDown() override { interp_destroy(interp_); }
    // The value of an expression, kept alive by the global it is stored in.
    ScriptValue Eval(const char* name, const char* expression)
    {
        std::string source = std::string("var ") + name + "; " + name + " = " + expression + ";";
        EXPECT_EQ(1, interp_eval_source(interp_, source.c_str())) << interp_->vm->message;
        return vm_global(interp_->vm, name);
    }
    ScriptInterp* interp_ = nullptr;
};

TEST_F(IntervalForms, MatchTheFunctionOrTheObjectAndMethodForm)
{
    ScriptValue f = Eval("f", "function () {}");
    ScriptValue o = Eval("o", "new Object()");
    ScriptValue tick = Eval("tick", "\"tick\"");
    struct Case {
        std::vector<ScriptValue> args;
        int form;
        uint32_t period;
        int64_t first_extra;
    } cases[] = {
        {{f, value_int(1000)}, 1, 1000, 3},
        {{f, value_int(1000), value_int(1), tick}, 1, 1000, 3},
        {{f, value_double(1000.5)}, 0, 0, 0},
        {{f}, 0, 0, 0},
        {{f, value_int(0x100000064)}, 1, 100, 3},  // the low 32 bits of the period
        {{o, tick, value_int(500), value_int(1), tick}, 2, 500, 4},
        {{value_int(7), tick, value_int(5)}, 2, 5, 4},  // the first argument is taken as it is
        {{o, tick}, 0, 0, 0},
        {{o, value_int(5), value_int(5)}, 0, 0, 0},
        {{tick, value_int(5)}, 0, 0, 0},
        {{}, 0, 0, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        std::vector<ScriptValue> cells{value_int(int64_t(cases[i].args.size()))};
        cells.insert(cells.end(), cases[i].args.begin(), cases[i].args.end());
        IntervalForm match = MatchIntervalForm(cells.data());
        EXPECT_EQ(cases[i].form, match.form) << "case " << i;
        EXPECT_EQ(cases[i].period, match.period) << "case " << i;
        EXPECT_EQ(cases[i].first_extra, match.first_extra) << "case " << i;
    }
}

// A mask file: its length L, a 32-byte header whose nCount sits at byte 8,
// then the rectangles and any bytes after them.
std::vector<uint8_t> Mask(uint32_t length, uint32_t rectangles, size_t body)
{
    std::vector<uint8_t> bytes(4 + body, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = uint8_t(v >> (8 * i));
    };
    put(0, length);
    put(4, 32);
    put(8, 1);
    put(12, rectangles);
    return bytes;
}

TEST(ApplicationRules, MaskFilesAreCheckedBeforeTheirRegionIsMade)
{
    struct Case {
        std::vector<uint8_t> file;
        bool ok;
    } cases[] = {
        {Mask(32 + 2 * 16, 2, 32 + 2 * 16), true},
        {Mask(32, 0, 32), true},
        {Mask(32 + 16, 1, 64), true},             // bytes after the region are ignored
        {Mask(32 + 2 * 16, 2, 32 + 16), false},   // shorter than its length
        {Mask(32 + 16, 2, 32 + 16), false},       // more rectangles than bytes
        {Mask(31, 0, 31), false},                 // no room for the header
        {Mask(0xFFFFFFFF, 0, 32), false},
        {Mask(32 + 16, 0x10000001, 48), false},   // a count whose byte size wraps
        {{1, 2, 3}, false},
        {{}, false},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        size_t offset = 0;
        uint32_t bytes = 0;
        EXPECT_EQ(cases[i].ok, CheckMaskFile(cases[i].file, &offset, &bytes)) << "case " << i;
        if (cases[i].ok) {
            EXPECT_EQ(4u, offset);
            EXPECT_EQ(uint32_t(cases[i].file[0] | cases[i].file[1] << 8), bytes);
        }
    }
}

}  // namespace
