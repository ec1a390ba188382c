// Saving globals into data-file sections and loading them back, over a
// profile kept in memory.
#include <gtest/gtest.h>

#include <utility>

#include "engine/corelib/tests/script_runner.h"
#include "objects/desktop/datafile/datafile_tree.h"
#include "objects/desktop/datafile/tests/memory_profile.h"

namespace {

// One interpreter with the core library.
class Interpreter : public ScriptRunner {
public:
    void save(MemoryProfile& profile, const std::vector<std::string>& names)
    {
        ASSERT_EQ(1, vm_host_entry(vm, true, true, [&] {
            for (const std::string& name : names) datafile_save_global(vm, profile, name);
            return 1;
        }));
    }

    void load(MemoryProfile& profile)
    {
        ASSERT_EQ(1, vm_host_entry(vm, true, true, [&] {
            datafile_load_sections(vm, profile);
            return 1;
        }));
    }
};

// Saves the names after running setup, then answers the file's text.
std::string saved_text(const std::string& setup, const std::vector<std::string>& names, MemoryProfile* profile)
{
    Interpreter interpreter;
    EXPECT_EQ("undefined", interpreter.run(setup + "; undefined"));
    interpreter.save(*profile, names);
    return profile->text();
}

// Loads profile into a fresh interpreter and answers check's value.
std::string loaded(MemoryProfile& profile, const std::string& check, const std::string& setup = "")
{
    Interpreter interpreter;
    if (!setup.empty()) interpreter.run(setup);
    interpreter.load(profile);
    return interpreter.run(check);
}

TEST(DataFileTree, ObjectTreeRoundTrip)
{
    MemoryProfile profile;
    EXPECT_EQ("[cfg]\ntype=object\n"
              "[cfg.name]\ntype=string\nvalue=a%20b\n"
              "[cfg.n]\ntype=integer\nvalue=5\n",
              saved_text("var cfg = {}; cfg.name = 'a b'; cfg.n = 5", {"cfg"}, &profile));
    EXPECT_EQ("object|a b|5|number|[object Object]",
              loaded(profile, "typeof cfg + '|' + cfg.name + '|' + cfg.n + '|' + typeof cfg.n + '|' + cfg.toString()"));
}

TEST(DataFileTree, ArraysAndNesting)
{
    MemoryProfile profile;
    EXPECT_EQ("[x]\ntype=array\n"
              "[x.0]\ntype=string\nvalue=p\n[x.1]\ntype=string\nvalue=q\n[x.2]\ntype=string\nvalue=r\n",
              saved_text("var x = ['p', 'q', 'r']", {"x"}, &profile));
    EXPECT_EQ("3|p,q,r", loaded(profile, "x.length + '|' + x.join()"));

    MemoryProfile nested;
    // Members are written in the order they were made.
    saved_text("var t = {}; t.list = [1, {deep: [true]}]; t.f = 1.5; t.e = ''; t.b = false", {"t"}, &nested);
    EXPECT_EQ("[t]\ntype=object\n[t.list]\ntype=array\n[t.list.0]\ntype=integer\nvalue=1\n"
              "[t.list.1]\ntype=object\n[t.list.1.deep]\ntype=array\n[t.list.1.deep.0]\ntype=boolean\nvalue=true\n"
              "[t.f]\ntype=float\nvalue=1.5\n[t.e]\ntype=string\nvalue=\n[t.b]\ntype=boolean\nvalue=false\n",
              nested.text());
    EXPECT_EQ("2|true|1.5|string:|false",
              loaded(nested, "t.list.length + '|' + t.list[1].deep[0] + '|' + t.f + '|' + typeof t.e + ':' + t.e + "
                             "'|' + t.b"));
}

TEST(DataFileTree, ScalarsKeepTheirValues)
{
    MemoryProfile profile;
    saved_text("var big = 0x7FFFFFFFFFFFFFFF; var neg = -12; var s = 'caf\\u00e9 \\u4e2d%;#'", {"big", "neg", "s"},
               &profile);
    std::string text = profile.text();
    // Every non-ASCII letter is escaped, so the file is plain ASCII.
    for (char c : text) EXPECT_LT((unsigned char)c, 0x80);
    EXPECT_EQ("9223372036854775807|-12|true",
              loaded(profile, "big + '|' + neg + '|' + (s == 'caf\\u00e9 \\u4e2d%;#')"));
}

TEST(DataFileTree, ValuesWithoutATypeWriteNothing)
{
    MemoryProfile profile;
    EXPECT_EQ("[o]\ntype=object\n[o.k]\ntype=integer\nvalue=1\n",
              saved_text("function f() {} var u; var n = null; var o = {k: 1, fn: f, nil: null, u: undefined}",
                         {"f", "u", "n", "missing", "o"}, &profile));
}

TEST(DataFileTree, CyclesEnd)
{
    MemoryProfile profile;
    EXPECT_EQ("[o]\ntype=object\n[o.a]\ntype=integer\nvalue=1\n"
              "[o.list]\ntype=array\n[o.list.1]\ntype=integer\nvalue=2\n",
              saved_text("var o = {a: 1}; o.self = o; o.list = [o, 2]", {"o"}, &profile));

    // A value shared by two members is written under both.
    MemoryProfile shared;
    saved_text("var s = {v: 1}; var p = {a: s, b: s}", {"p"}, &shared);
    EXPECT_EQ("1|1|false", loaded(shared, "p.a.v + '|' + p.b.v + '|' + (p.a == p.b)"));
}

TEST(DataFileTree, SavingAgainOverwritesKeyByKey)
{
    MemoryProfile profile;
    profile.write("v", "type", "array");
    profile.write("v.0", "type", "integer");
    profile.write("other", "type", "boolean");
    saved_text("var v = 'now text'", {"v"}, &profile);
    EXPECT_EQ("[v]\ntype=string\nvalue=now%20text\n[v.0]\ntype=integer\n[other]\ntype=boolean\n", profile.text());
}

MemoryProfile profile_of(const std::vector<std::pair<std::string, MemoryProfile::Keys>>& sections)
{
    MemoryProfile profile;
    profile.sections = sections;
    return profile;
}

TEST(DataFileTree, LoadingPaths)
{
    const struct {
        std::vector<std::pair<std::string, MemoryProfile::Keys>> sections;
        const char* check;
        const char* expected;
    } cases[] = {
        // A space separates tokens as a dot does.
        {{{"a", {{"type", "object"}}}, {"a b", {{"type", "integer"}, {"value", "3"}}}}, "a.b", "3"},
        // A member whose parent is not an object or array is skipped.
        {{{"m.x", {{"type", "integer"}, {"value", "3"}}}}, "typeof m", "undefined"},
        {{{"m", {{"value", "s"}}}, {"m.x", {{"type", "integer"}, {"value", "3"}}}}, "m + typeof m.x", "sundefined"},
        // Elements beyond the length raise it; negative indexes are skipped.
        {{{"r", {{"type", "array"}}}, {"r.4", {{"type", "integer"}, {"value", "1"}}},
          {"r.-1", {{"type", "integer"}, {"value", "2"}}}, {"big", {{"type", "array"}}},
          {"big.99999999999", {{"type", "integer"}, {"value", "7"}}}},
         "r.length + '|' + r[4] + '|' + typeof r[0] + '|' + big.length",
         "5|1|undefined|100000000000"},
        // An unknown type skips the section; a missing type reads as string.
        {{{"k", {{"type", "list"}, {"value", "1"}}}, {"d", {}}}, "typeof k + '|' + typeof d + ':' + d",
         "undefined|string:"},
        // Loading a parent again replaces the members loaded before it.
        {{{"p", {{"type", "object"}}}, {"p.a", {{"type", "integer"}, {"value", "1"}}}, {"p", {{"type", "object"}}},
          {"p.b", {{"type", "integer"}, {"value", "2"}}}},
         "typeof p.a + '|' + p.b", "undefined|2"},
        // Defaults and readings of the scalar types.
        {{{"i", {{"type", "integer"}}}, {"f", {{"type", "float"}, {"value", "2.5x"}}},
          {"b", {{"type", "boolean"}, {"value", "True"}}}, {"s", {{"type", "string"}, {"value", "%E4%B8%AD"}}}},
         "i + '|' + f + '|' + b + '|' + s.charCodeAt(0)", "0|2.5|true|20013"},
        // Escapes that form no character load as decodeURI answers them.
        {{{"s", {{"type", "string"}, {"value", "%FF"}}}}, "typeof s", "undefined"},
        // A prototype link is never stepped into.
        {{{"q", {{"type", "object"}}}, {"q.__proto__.z", {{"type", "integer"}, {"value", "1"}}},
          {"q.__proto__", {{"type", "integer"}, {"value", "1"}}}},
         "typeof ({}).z + '|' + q.toString()", "undefined|[object Object]"},
    };
    for (const auto& c : cases) {
        MemoryProfile profile = profile_of(c.sections);
        EXPECT_EQ(c.expected, loaded(profile, c.check)) << c.check;
    }
}

TEST(DataFileTree, LoadingIntoExistingValues)
{
    // Members are added to what the globals already hold.
    MemoryProfile profile = profile_of({{"o.added", {{"type", "string"}, {"value", "x"}}},
                                        {"arr.1", {{"type", "integer"}, {"value", "9"}}}});
    EXPECT_EQ("1|x|3|9", loaded(profile, "o.kept + '|' + o.added + '|' + arr.length + '|' + arr[1]",
                                "var o = {kept: 1}; var arr = [1, 2, 3];"));
}

}  // namespace
