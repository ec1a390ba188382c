// The ExternalInterface bridge through the main frame and the stand-in
// control under Wine: the movie's FlashCall requests answered with
// SetReturnValue, and scripts calling functions of the movie.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/vm/error.h"
#include "engine/vm/script_interp.h"
#include "engine/vm/string.h"
#include "flash_control_interface.h"
#include "main_frame_fixture.h"
#include "movie_functions.h"
#include "player_state.h"
#include "swf_writer.h"

namespace {

// Copies each wide unit into one char, so only ASCII text comes through whole. That is enough for
// the XML and the values compared here.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// A movie whose frames each send one request, the reply landing in a variable.
std::vector<uint8_t> RequestMovie(const std::vector<std::pair<std::string, std::string>>& requests)
{
    // Each request is a get_url whose address is "FlashCall:" plus the XML and whose target is the
    // variable for the reply. One frame per request keeps them in list order, which lets a test
    // wait for the last variable alone.
    swf::Writer w;
    for (const auto& r : requests) {
        w.get_url("FlashCall:" + r.first, r.second);
        w.show_frame();
    }
    return w.finish();
}

// The arguments go in as ready XML and the name is not escaped, so callers pass whole elements
// such as "<number>2</number>". An empty string gives an empty arguments element.
std::string Invoke(const std::string& name, const std::string& arguments)
{
    return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>" + arguments + "</arguments></invoke>";
}

class ExternalCallFrame : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        ProjectSettingsRecord().behaviourFlags = 0x1;  // the start movie plays
        // The movie's requests address these globals by name. Months count from 0, so d is 15
        // January 2020 and getFullYear must answer 2020.
        resources_.AddScript("Initialize", "function add(a, b) { return a + b; } var d = new Date(2020, 0, 15);");
    }
    void TearDown() override
    {
        MainFrameFixture::TearDown();
        // The environment belongs to the whole process, so a version set by one test would
        // otherwise still hold for the next one's control.
        SetEnvironmentVariableW(L"QV_FLASHCTL_VERSION", nullptr);
    }
    // The frame without script classes, shown and initialized. Call it
    // through ASSERT_NO_FATAL_FAILURE.
    void MakeShownFrame() { MakeInitializedFrame(HWND_TOPMOST, 480, 360, 400, 300, nullptr); }
    IShockwaveFlash* Control() { return frame_->GetFlashWnd().control(); }
    // A movie variable, or "(unset)".
    std::string Variable(const wchar_t* name)
    {
        // The buffer comes from FlashGetVariable and is released here with free. A null value
        // after a successful read counts as empty text, which stays distinct from a variable that
        // does not exist.
        wchar_t* value = nullptr;
        if (!FlashGetVariable(Control(), name, &value)) return "(unset)";
        std::string text = value ? Narrow(value) : "";
        free(value);
        return text;
    }
    std::string Reply(const std::string& request)
    {
        // Hands the request straight to the frame without passing through the movie. "(none)"
        // keeps a missing reply apart from an empty one.
        std::optional<std::wstring> reply = frame_->HandleExternalCall(std::wstring(request.begin(), request.end()).c_str());
        return reply ? Narrow(*reply) : "(none)";
    }
};

TEST_F(ExternalCallFrame, TheMoviesRequestsAreAnsweredThroughSetReturnValue)
{
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    ASSERT_NO_FATAL_FAILURE(LoadScratchMovie(
        L"external_call.swf",
        RequestMovie({{Invoke("add", "<number>2</number><number>3</number>"), "sum"},
                      {Invoke("zelph_call", "<string>d</string><string>getFullYear</string>"), "year"},
                      {Invoke("zelph_new", "<string>Date</string>"), "handle"},
                      {Invoke("absent", ""), "nothing"},
                      {"<invoke name=\"add\"><arguments><string>&</string></arguments></invoke>", "broken"},
                      {Invoke("zelph_eval", "<string>\"done\";</string>"), "evaluated"}})));
    // The last frame fills this variable, so once it is set the earlier requests have had their
    // turn and the checks below need no waits of their own.
    ASSERT_TRUE(PumpUntil([&] { return Variable(L"evaluated") != "(unset)"; }));
    EXPECT_EQ("<number>5</number>", Variable(L"sum"));
    EXPECT_EQ("<number>2020</number>", Variable(L"year"));
    // A function that does not exist and a request that is not well-formed XML (a bare ampersand)
    // are both answered with undefined; neither leaves its variable unset.
    EXPECT_EQ("<undefined/>", Variable(L"nothing"));
    EXPECT_EQ("<undefined/>", Variable(L"broken"));
    EXPECT_EQ("<string>done</string>", Variable(L"evaluated"));
    EXPECT_EQ(0, ReentrancyCount());

    // The handle the movie got names the new object until it is deleted.
    std::string handle = Variable(L"handle");
    // The reply is already a number element, so it can be pasted unchanged as the first argument
    // of the next requests.
    ASSERT_EQ(0u, handle.find("<number>")) << handle;
    EXPECT_EQ(0u, Reply(Invoke("zelph_call", handle + "<string>getTime</string>")).find("<number>"));
    // Deleting answers whether the handle was still known: true the first time, false once it is
    // gone.
    EXPECT_EQ("<true/>", Reply(Invoke("zelph_delete", handle)));
    EXPECT_EQ("<false/>", Reply(Invoke("zelph_delete", handle)));
}

TEST_F(ExternalCallFrame, ScriptsCallFunctionsOfTheMovie)
{
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    ScriptVM* vm = frame_->scripts().interp()->vm;
    // The definitions run inside a host entry into the VM, and the callback's int result comes
    // back as the value asserted here, so a failed definition stops the test.
    ASSERT_TRUE(vm_host_entry(vm, false, true, [&] {
        return int(DefineFlashFunction(vm, "movieFn") && DefineFlashFunction(vm, "otherFn"));
    }));
    ASSERT_TRUE(FlashSetVariable(Control(), L"movieFn", L"<string>pong</string>"));
    EXPECT_EQ("pong", Eval("movieFn(1, \"a\");"));
    EXPECT_EQ(Invoke("movieFn", "<number>1</number><string>a</string>"), Variable(L"__lastCall"));
    // A function the movie does not have answers undefined.
    EXPECT_EQ("undefined", Eval("typeof otherFn();"));
}

TEST_F(ExternalCallFrame, AFlashPlayer7ControlTakesNoCalls)
{
    // Has to come before the frame is made, because the control is created along with it.
    SetEnvironmentVariableW(L"QV_FLASHCTL_VERSION", L"7");
    ASSERT_NO_FATAL_FAILURE(MakeShownFrame());
    ASSERT_FALSE(CMainFrame::IsExternalInterfaceCapable());
    ScriptVM* vm = frame_->scripts().interp()->vm;
    ASSERT_TRUE(vm_host_entry(vm, false, true, [&] { return int(DefineFlashFunction(vm, "movieFn")); }));
    // The reply is put in place as in the test above, so an undefined result means that the call
    // was not made, not that the movie had no answer.
    FlashSetVariable(Control(), L"movieFn", L"<string>pong</string>");
    EXPECT_EQ("undefined", Eval("typeof movieFn(1);"));
    EXPECT_EQ("(unset)", Variable(L"__lastCall"));
}

}  // namespace
