// The application-level globals against a stand-in shell: the main window's
// cached value, the profile's argument rules, the message pump's answer,
// script resources, calls through _call, the program's folder and the
// movie list.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/corelib/tests/script_runner.h"
#include "engine/vm/class.h"
#include "engine/vm/object.h"
#include "objects/desktop/appglobals/app_globals.h"
#include "player/movie_list.h"

namespace {

// A main window is a plain object whose `handle` is the window's number.
class FakeShell : public AppGlobalsShell {
public:
    // Zero stands for no main window, as in the interface.
    uintptr_t main_window = 0;
    // Counts the values made, which tells a cached answer from a new one.
    int wraps = 0;
    // Keyed by section and entry joined with a slash, such as "Game/Level".
    std::map<std::string, std::string> profile;
    bool pump_answer = true;
    // The requests in the order they arrived, one text for each.
    std::vector<std::string> calls;

    uintptr_t MainWindow() override { return main_window; }
    bool IsWindowValueOf(ScriptVM* vm, const ScriptValue& value, uintptr_t window) override
    {
        // Before the first wrap the cached cell holds no object, so the tag is tested before the
        // cast.
        if (value.tag != TagObject) return false;
        ScriptValue handle;
        if (!object_get_property(vm, static_cast<ScriptObject*>(value.u.p), atom_intern(vm, "handle"), &handle))
            return false;
        return handle.tag == TagInteger && uintptr_t(handle.u.i) == window;
    }
    void WrapWindow(ScriptVM* vm, uintptr_t window, ScriptValue* out) override
    {
        // The object is stored in out before the property is added, so the root that
        // getMainWnd_call holds on its value covers it during that step.
        ++wraps;
        *out = value_object(object_new(vm));
        object_put_property(vm, static_cast<ScriptObject*>(out->u.p), atom_intern(vm, "handle"),
                            value_int(int64_t(window)));
    }
    void SetWindowShape(ScriptVM*, const ScriptValue* args) override
    {
        calls.push_back("shape " + std::to_string(proc_arg_count(args)));
    }
    bool ReadProfile(const std::string& section, const std::string& entry, std::string* text) override
    {
        auto found = profile.find(section + "/" + entry);
        // An empty value still counts as found here, which leaves it to readProfile to turn it
        // into undefined.
        if (found == profile.end()) return false;
        *text = found->second;
        return true;
    }
    void WriteProfile(const std::string& section, const std::string& entry, const std::string& text) override
    {
        profile[section + "/" + entry] = text;
    }
    bool ProcessMessages() override
    {
        calls.push_back("pump");
        return pump_answer;
    }
    void RunScriptResource(const std::string& name) override { calls.push_back("run " + name); }
};

// Collecting at every check: the argument vector must hold what it took.
struct ScriptRunnerWithAppGlobals : ScriptRunner {
    ScriptRunnerWithAppGlobals() : ScriptRunner(std::vector<ClassRegistrar>{AppGlobals_Register})
    {
        vm->collect_at_every_check = true;
    }
};

class AppGlobals : public ::testing::Test {
protected:
    // The runner member has registered the globals before this runs. That order works because
    // registration does not ask for the shell; the calls do.
    void SetUp() override { AppGlobals_UseShell(&shell); }
    void TearDown() override
    {
        // Both the shell pointer and the movie list are process-wide and would carry over into the
        // next test. The fake dies with the fixture, so the pointer must be reset here.
        AppGlobals_UseShell(nullptr);
        ProjectMovieList() = MovieList();
    }
    // All runs of one test share an interpreter, so script variables and the cached window value
    // last from one Run to the next.
    std::string Run(const std::string& source) { return runner.run(source); }

    // Declared ahead of the runner, so it is destroyed after the interpreter that may call it.
    FakeShell shell;
    ScriptRunner runner{{AppGlobals_Register}};
};

TEST_F(AppGlobals, EveryGlobalIsACallableHostObject)
{
    EXPECT_EQ("object object object object object object object object object object object object object "
              "object object",
              Run("[typeof(getMainWnd), typeof(getAppDir), typeof(getMovies), typeof(setWindowless),"
                  " typeof(readProfile), typeof(writeProfile), typeof(processMsg), typeof(getAdditionalFile),"
                  " typeof(getExeName), typeof(invoke), typeof(decodeURI), typeof(encodeURI),"
                  " typeof(decodeURIComponent), typeof(encodeURIComponent), typeof(_call)].join(' ');"));
    // One real call as well, since typeof alone does not show that the procedure is attached.
    EXPECT_EQ("a%20b", Run("encodeURIComponent('a b');"));
}

TEST_F(AppGlobals, MainWindowValueIsMadeOnceAndRemadeForANewWindow)
{
    // With no window the answer is null, and the wrap count stays at 0.
    EXPECT_EQ("null", Run("'' + getMainWnd();"));
    EXPECT_EQ(0, shell.wraps);
    shell.main_window = 7;
    // Two calls, one wrap: the second call finds the value for handle 7 in the cell.
    EXPECT_EQ("true 7", Run("var a = getMainWnd(); var b = getMainWnd(); (a == b) + ' ' + a.handle;"));
    EXPECT_EQ(1, shell.wraps);
    // The cached value still says 7, so the next call has to wrap again and the count becomes 2.
    shell.main_window = 8;
    EXPECT_EQ("8", Run("'' + getMainWnd().handle;"));
    EXPECT_EQ(2, shell.wraps);
}

TEST_F(AppGlobals, ProfileNeedsStringNamesAndAnswersUndefinedForNothing)
{
    // Found but empty, as opposed to Game/Level, which does not exist yet.
    shell.profile["Empty/Value"] = "";
    // In order: a missing entry, an empty value, a section that is a number, and a call with too
    // few arguments.
    EXPECT_EQ("undefined undefined undefined undefined",
              Run("'' + readProfile('Game', 'Level') + ' ' + readProfile('Empty', 'Value') + ' ' +"
                  " readProfile(1, 'Level') + ' ' + readProfile('Game');"));
    // Of the three writes the first one counts. The second has no value and the third has a number
    // as its section.
    Run("writeProfile('Game', 'Level', 12); writeProfile('Game', 'Lost'); writeProfile(3, 'Level', 'x');");
    // Empty/Value and Game/Level make two. The size is checked before the lookup below, because
    // operator[] would add a missing key and change it.
    EXPECT_EQ(2u, shell.profile.size());
    EXPECT_EQ("12", shell.profile["Game/Level"]);
    // The number written comes back as a string, since the profile holds text.
    EXPECT_EQ("string 12", Run("var v = readProfile('Game', 'Level'); typeof(v) + ' ' + v;"));
}

TEST_F(AppGlobals, PumpShapeAndScriptRunsGoToTheShell)
{
    EXPECT_EQ("true", Run("'' + processMsg();"));
    shell.pump_answer = false;
    EXPECT_EQ("false", Run("'' + processMsg();"));
    // invoke with a number or with nothing must not reach the shell, whereas setWindowless without
    // arguments must.
    EXPECT_EQ("undefined undefined",
              Run("var a = invoke('Other'); invoke(5); invoke(); var b = setWindowless('mask');"
                  " setWindowless(); '' + a + ' ' + b;"));
    // The two refused invoke calls leave no trace, and "shape 0" is the call without arguments.
    EXPECT_EQ((std::vector<std::string>{"pump", "pump", "run Other", "shape 1", "shape 0"}), shell.calls);
}

TEST_F(AppGlobals, CallPassesAnArgumentObjectsSlots)
{
    // Each case is a script and the text expected from its last expression. Where n is counted,
    // "0" means that f was not called.
    const ScriptCase cases[] = {
        // The bridge's event functions pass their own arguments object.
        {"function add(a, b) { return a + b; } function ev() { return _call('add', arguments); } ev(2, 3);", "5"},
        // Any object: its slots by position (a new object has none before
        // the first store, so 'a' is slot 0 and the length slot 1).
        {"function count() { return arguments.length + arguments[0] + arguments[1]; } var o = new Object();"
         " o[0] = 'a'; o.length = 3; _call('count', o);", "3a3"},
        // An array, a missing, negative or non-integer length, or a
        // non-string name calls nothing.
        {"var n = 0; function f() { n++; } _call('f', [1, 2]); '' + n;", "0"},
        {"var n = 0; function f() { n++; } var o = new Object(); _call('f', o); '' + n;", "0"},
        {"var n = 0; function f() { n++; } var o = new Object(); o.length = -1; _call('f', o); '' + n;", "0"},
        {"var n = 0; function f() { n++; } var o = new Object(); o.length = 1.5; _call('f', o); '' + n;", "0"},
        {"var n = 0; function f() { n++; } var o = new Object(); o.length = 0; _call(f, o); '' + n;", "0"},
        {"var n = 0; function f() { n++; } var o = new Object(); o.length = 0; _call('f', o); '' + n;", "1"},
        // A failing call leaves the caller running.
        {"var o = new Object(); o.length = 0; typeof(_call('missing', o)) + ' on';", "undefined on"},
    };
    // These cases run in the runner that collects at every check, not in the fixture's own.
    expect_cases<ScriptRunnerWithAppGlobals>(cases);
}

TEST_F(AppGlobals, ProgramFolderEndsWithABackslashAndPrefixesTheName)
{
    // The folder without its final backslash must be found at index 0 of the program's name. The
    // backslash is checked apart, because a path written with '/' has none at that place.
    EXPECT_EQ("\\ 0", Run("var d = getAppDir(); d.charAt(d.length - 1) + ' ' + getExeName().indexOf(d.slice(0, -1));"));
}

TEST_F(AppGlobals, MoviesListsTheMovieEntriesInOrder)
{
    // An empty list gives an array of length 0, not undefined.
    EXPECT_EQ("0", Run("'' + getMovies().length;"));
    // The second field is the entry's kind. notes.txt has kind 0 and is left out, so three entries
    // give two names.
    ProjectMovieList().entries = {{"intro.swf", 1}, {"notes.txt", 0}, {"game.swf", 1}};
    EXPECT_EQ("2 intro.swf game.swf", Run("var m = getMovies(); m.length + ' ' + m[0] + ' ' + m[1];"));
}

TEST_F(AppGlobals, AdditionalFileThatIsNowhereIsNull)
{
    // The file cannot be extracted, so the local path stays empty and the script gets null.
    EXPECT_EQ("null", Run("'' + getAdditionalFile('no such folder/no such file.bin');"));
}

}  // namespace
