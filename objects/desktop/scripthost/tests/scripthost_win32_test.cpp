// The Active Scripting host under Wine with Wine's own engines: the error
// text in the trace log, the type information the engines can ask for, the
// site's window, and the main window's Flash control as Scripter.FlashPlayer.
#include <windows.h>
#include <activscp.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "engine/vm/script_interp.h"
#include "flash_host_window.h"
#include "flashctl_test_support.h"
#include "objects/desktop/main_window_win32.h"
#include "objects/desktop/scripthost/script_host_win32.h"
#include "platform/classlib/tests/test_window_args.h"
#include "window.h"
#include "player/classes/class_registration.h"
#include "player/trace_log.h"

namespace {

// Gives each test a fresh interpreter inside an OLE session. TearDown destroys the interpreter
// while ole_ is still alive, so script objects that hold COM references are released before OLE
// closes.
class ScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ole_.ok());
        // Static because each interpreter is handed a pointer to the list; it is built once and
        // outlives them all.
        static const ClassRegistrarList list = player_class_registrars();
        interp_ = interp_create(nullptr, &list);
        ASSERT_NE(nullptr, interp_);
    }
    void TearDown() override { interp_destroy(interp_); }

    // Runs the source and answers the string form of its last value.
    std::string Run(const std::string& source)
    {
        // eval yields the value of the last statement and String turns it into text, so a test can
        // compare results of different types as one string.
        std::string text = "String(eval(" + Quote(source) + "))";
        EXPECT_TRUE(interp_eval_source(interp_, text.c_str())) << interp_->vm->message;
        const ScriptValue& result = interp_->vm->result;
        if (result.tag != TagString) return "<not a string>";
        // Each UTF-16 unit is cut down to a char, so only ASCII results compare correctly.
        return std::string(result.u.s->text, result.u.s->text + result.u.s->length);
    }
    // Makes a script string literal of the source. Backslashes are doubled, so an escape such as
    // \n inside the source is still an escape when eval parses it.
    static std::string Quote(const std::string& text)
    {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            if (c == '\n') out += "\\n";
            else out += c;
        }
        return out + "\"";
    }

    classlib::OleSession ole_;
    ScriptInterp* interp_ = nullptr;
};

TEST_F(ScriptHostTest, EngineErrorsGoToTheTraceLogAsOneText)
{
    std::FILE* log = std::tmpfile();
    ASSERT_NE(nullptr, log);
    SetTraceFile(log);
    EXPECT_EQ("true false false", Run("var h = new ScriptHost(); h.open('JScript') + ' ' + "
                                      "h.runScript('var a = 1;\\nvar b = ;') + ' ' + "
                                      "h.runScript('throw 7;')"));
    std::fflush(log);
    // The same stream was just written, so it has to be flushed and repositioned before it can be
    // read.
    std::rewind(log);
    std::string text;
    char block[512];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, log)) > 0) text.append(block, got);
    CloseTraceFile();
    // One error for each failed text: the syntax error on line 1, the
    // uncaught throw on line 0.
    const std::regex report("([^\\n]*)\\nSrc: ([^\\n]*)\\nLine:(\\d+) Error:(\\d+) Scode:([0-9a-f]+)\\r\\n");
    auto first = std::sregex_iterator(text.begin(), text.end(), report);
    ASSERT_NE(std::sregex_iterator(), first) << text;
    EXPECT_EQ("1", (*first)[3].str()) << text;
    EXPECT_EQ("800a03ea", (*first)[5].str()) << text;  // JScript: syntax error
    auto second = std::next(first);
    ASSERT_NE(std::sregex_iterator(), second) << text;
    EXPECT_EQ("0", (*second)[3].str()) << text;
}

TEST_F(ScriptHostTest, TypeInformationComesFromTheExecutable)
{
    ITypeInfo* coclass = ScripterTypeInfo(false);
    ASSERT_NE(nullptr, coclass);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, coclass->GetTypeAttr(&attributes));
    EXPECT_EQ(TKIND_COCLASS, attributes->typekind);
    // The attributes belong to the type information and must be handed back through it before it
    // is released.
    coclass->ReleaseTypeAttr(attributes);
    BSTR name = nullptr;
    ASSERT_EQ(S_OK, coclass->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr));
    EXPECT_STREQ(L"Scripter", name);
    SysFreeString(name);
    coclass->Release();

    ITypeInfo* dispatch = ScripterTypeInfo(true);
    ASSERT_NE(nullptr, dispatch);
    const wchar_t* names[] = {L"FlashPlayer", L"HostCreateObject", L"Trace"};
    for (int i = 0; i < 3; ++i) {
        MEMBERID id = 0;
        LPOLESTR member = (LPOLESTR)names[i];
        ASSERT_EQ(S_OK, dispatch->GetIDsOfNames(&member, 1, &id)) << i;
        // The type library must number the members as ScripterMember does: FlashPlayer 1,
        // HostCreateObject 2, Trace 3. The order of names[] therefore matters.
        EXPECT_EQ(i + 1, id);
    }
    dispatch->Release();
}

TEST_F(ScriptHostTest, SiteAnswersItemInfoAndTheWindow)
{
    CZScriptHost* host = CZScriptHost::Create();
    ASSERT_NE(nullptr, host);
    IUnknown* item = nullptr;
    ITypeInfo* info = nullptr;
    // Both flags are set, so one call must fill both pointers, each with a reference of its own.
    // The upper-case name checks that items match without regard to case.
    EXPECT_EQ(S_OK, host->GetItemInfo(L"SCRIPTER", SCRIPTINFO_IUNKNOWN | SCRIPTINFO_ITYPEINFO, &item, &info));
    ASSERT_NE(nullptr, item);
    ASSERT_NE(nullptr, info);
    item->Release();
    info->Release();
    // Asking for the item without a place to put it is an argument error, even though the name is
    // known.
    EXPECT_EQ(E_INVALIDARG, host->GetItemInfo(L"Scripter", SCRIPTINFO_IUNKNOWN, nullptr, nullptr));
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, host->GetItemInfo(L"Other", SCRIPTINFO_IUNKNOWN, &item, nullptr));
    LCID lcid;
    EXPECT_EQ(E_NOTIMPL, host->GetLCID(&lcid));

    // Starts from a value that is not null, so the check below proves that a failing GetWindow
    // clears the output.
    HWND window = reinterpret_cast<HWND>(1);
    SetMainHwnd(nullptr);
    EXPECT_EQ(E_FAIL, host->GetWindow(&window));
    EXPECT_EQ(nullptr, window);
    EXPECT_EQ(E_FAIL, host->EnableModeless(TRUE));
    HWND main = CreateWindowExW(0, L"STATIC", L"main", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetMainHwnd(main);
    EXPECT_EQ(S_OK, host->GetWindow(&window));
    EXPECT_EQ(main, window);
    // EnableModeless(FALSE) is how an engine asks for the main window to be disabled, as around a
    // modal dialog; TRUE must undo it.
    EXPECT_EQ(S_OK, host->EnableModeless(FALSE));
    EXPECT_FALSE(IsWindowEnabled(main));
    EXPECT_EQ(S_OK, host->EnableModeless(TRUE));
    EXPECT_TRUE(IsWindowEnabled(main));
    // The main window is unset before it is destroyed, so no stale handle stays behind for later
    // tests.
    SetMainHwnd(nullptr);
    DestroyWindow(main);
    // A count of 0 shows that the calls above left no reference to the host behind.
    EXPECT_EQ(0u, host->Release());
}

// Follows a call through the whole chain: script to engine function, from there to the Flash
// control by way of Scripter.FlashPlayer, and the returned string back to the script.
TEST_F(ScriptHostTest, EngineCodeReachesTheMainWindowsFlashControl)
{
    classlib::FrameWindow frame;
    ASSERT_TRUE(frame.Create(TestWindowArgs(L"scripthost test", 40, 40, 320, 240)));
    SetMainHwnd(frame.hwnd());
    CShockwaveFlash flash;
    ASSERT_TRUE(flash.CreateFlashControlFromDll(flashctl_test::OcxPath().c_str(), L"", WS_CHILD | WS_VISIBLE,
                                                frame.ClientRect(), frame.hwnd(), kFlashControlId));

    // The two flags come from open and runScript. The rest is what reach() returns: the variable
    // read back through the player, then its typeof, "object".
    EXPECT_EQ("true true set by engine object",
              Run("var h = new ScriptHost(); var opened = h.open('JScript');"
                  "var ran = h.runScript(\"function reach() { var player = Scripter.FlashPlayer;"
                  " player.SetVariable('who', 'set by engine'); return player.GetVariable('who') + ' ' +"
                  " typeof player; }\");"
                  "opened + ' ' + ran + ' ' + h.getScriptObject().reach()"));
    // Reads the variable straight from the control, which proves that the engine wrote to this
    // very control. The returned string is the caller's to free.
    BSTR name = SysAllocString(L"who"), value = nullptr;
    EXPECT_EQ(S_OK, flash.control()->GetVariable(name, &value));
    EXPECT_STREQ(L"set by engine", value);
    SysFreeString(name);
    SysFreeString(value);
    // Closing the host lets the control go before its window does.
    EXPECT_EQ("true", Run("h.close()"));

    flash.DestroyWindow();
    frame.Destroy();
    SetMainHwnd(nullptr);
    // With no main window set, FlashPlayer must be a true null for the engine, hence the strict
    // comparison. The engine's global variable is then read as a property of its global scope.
    EXPECT_EQ("true true", Run("var h2 = new ScriptHost(); h2.open('JScript');"
                               "h2.runScript('var gone = Scripter.FlashPlayer === null;') + ' ' + h2.getScriptObject().gone"));
}

}  // namespace
