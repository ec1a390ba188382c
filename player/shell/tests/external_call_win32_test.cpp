// The ExternalInterface bridge through the main frame and the stand-in
// control under Wine: the movie's FlashCall requests answered with
// SetReturnValue, and scripts calling functions of the movie.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/vm/error.h"
#include "engine/vm/script_interp.h"
#include "engine/vm/string.h"
#include "flash_control_interface.h"
#include "flashctl_test_support.h"
#include "main_frame.h"
#include "movie_functions.h"
#include "player_state.h"
#include "script_resources.h"

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// A movie whose frames each send one request, the reply landing in a variable.
std::vector<uint8_t> RequestMovie(const std::vector<std::pair<std::string, std::string>>& requests)
{
    swf::Writer w;
    for (const auto& r : requests) {
        w.get_url("FlashCall:" + r.first, r.second);
        w.show_frame();
    }
    return w.finish();
}

std::string Invoke(const std::string& name, const std::string& arguments)
{
    return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>" + arguments + "</arguments></invoke>";
}

class ExternalCallFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ole_.ok());
        ProjectSettingsRecord() = ProjectSettings();
        ProjectSettingsRecord().behaviourFlags = 0x1;  // the start movie plays
        movie_ = flashctl_test::ScratchPath(L"external_call.swf");
        resources_.AddScript("_GetFlashPlayer", "\"/flashctl.ocx\";");
        resources_.AddScript("Initialize", "function add(a, b) { return a + b; } var d = new Date(2020, 0, 15);");
    }
    void TearDown() override
    {
        frame_.reset();
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
        DeleteFileW(movie_.c_str());
        SetEnvironmentVariableW(L"QV_FLASHCTL_VERSION", nullptr);
    }
    void MakeFrame()
    {
        frame_ = std::make_unique<CMainFrame>(resources_, nullptr);
        ASSERT_TRUE(frame_->CreateFrame(nullptr, nullptr));
        SetWindowPos(frame_->hwnd(), HWND_TOPMOST, 480, 360, 400, 300, SWP_SHOWWINDOW);
        ASSERT_TRUE(frame_->RunInitializeScript());
    }
    IShockwaveFlash* Control() { return frame_->GetFlashWnd().control(); }
    // A movie variable, or "(unset)".
    std::string Variable(const wchar_t* name)
    {
        wchar_t* value = nullptr;
        if (!FlashGetVariable(Control(), name, &value)) return "(unset)";
        std::string text = value ? Narrow(value) : "";
        free(value);
        return text;
    }
    std::string Reply(const std::string& request)
    {
        std::optional<std::wstring> reply = frame_->HandleExternalCall(std::wstring(request.begin(), request.end()).c_str());
        return reply ? Narrow(*reply) : "(none)";
    }
    std::string EvalText(const char* source)
    {
        frame_->OnFsCommand("Zelph_Eval", source);
        ScriptValue& result = frame_->scripts().interp()->vm->result;
        if (result.tag != TagString) return "(not a string)";
        return std::string(result.u.s->text, result.u.s->text + result.u.s->length);
    }

    classlib::OleSession ole_;
    MemoryScriptResources resources_;
    std::unique_ptr<CMainFrame> frame_;
    std::wstring movie_;
};

TEST_F(ExternalCallFrame, TheMoviesRequestsAreAnsweredThroughSetReturnValue)
{
    ASSERT_TRUE(flashctl_test::WriteBytes(
        movie_, RequestMovie({{Invoke("add", "<number>2</number><number>3</number>"), "sum"},
                              {Invoke("zelph_call", "<string>d</string><string>getFullYear</string>"), "year"},
                              {Invoke("zelph_new", "<string>Date</string>"), "handle"},
                              {Invoke("absent", ""), "nothing"},
                              {"<invoke name=\"add\"><arguments><string>&</string></arguments></invoke>", "broken"},
                              {Invoke("zelph_eval", "<string>\"done\";</string>"), "evaluated"}})));
    MakeFrame();
    frame_->LoadStartMovie(Narrow(movie_));
    ASSERT_TRUE(classlib::PumpMessagesUntil([&] { return Variable(L"evaluated") != "(unset)"; }, 10000));
    EXPECT_EQ("<number>5</number>", Variable(L"sum"));
    EXPECT_EQ("<number>2020</number>", Variable(L"year"));
    EXPECT_EQ("<undefined/>", Variable(L"nothing"));
    EXPECT_EQ("<undefined/>", Variable(L"broken"));
    EXPECT_EQ("<string>done</string>", Variable(L"evaluated"));
    EXPECT_EQ(0, ReentrancyCount());

    // The handle the movie got names the new object until it is deleted.
    std::string handle = Variable(L"handle");
    ASSERT_EQ(0u, handle.find("<number>")) << handle;
    EXPECT_EQ(0u, Reply(Invoke("zelph_call", handle + "<string>getTime</string>")).find("<number>"));
    EXPECT_EQ("<true/>", Reply(Invoke("zelph_delete", handle)));
    EXPECT_EQ("<false/>", Reply(Invoke("zelph_delete", handle)));
}

TEST_F(ExternalCallFrame, ScriptsCallFunctionsOfTheMovie)
{
    MakeFrame();
    ScriptVM* vm = frame_->scripts().interp()->vm;
    ASSERT_TRUE(vm_host_entry(vm, false, true, [&] {
        return int(DefineFlashFunction(vm, "movieFn") && DefineFlashFunction(vm, "otherFn"));
    }));
    ASSERT_TRUE(FlashSetVariable(Control(), L"movieFn", L"<string>pong</string>"));
    EXPECT_EQ("pong", EvalText("movieFn(1, \"a\");"));
    EXPECT_EQ(Invoke("movieFn", "<number>1</number><string>a</string>"), Variable(L"__lastCall"));
    // A function the movie does not have answers undefined.
    EXPECT_EQ("undefined", EvalText("typeof otherFn();"));
}

TEST_F(ExternalCallFrame, AFlashPlayer7ControlTakesNoCalls)
{
    SetEnvironmentVariableW(L"QV_FLASHCTL_VERSION", L"7");
    MakeFrame();
    ASSERT_FALSE(CMainFrame::IsExternalInterfaceCapable());
    ScriptVM* vm = frame_->scripts().interp()->vm;
    ASSERT_TRUE(vm_host_entry(vm, false, true, [&] { return int(DefineFlashFunction(vm, "movieFn")); }));
    FlashSetVariable(Control(), L"movieFn", L"<string>pong</string>");
    EXPECT_EQ("undefined", EvalText("typeof movieFn(1);"));
    EXPECT_EQ("(unset)", Variable(L"__lastCall"));
}

}  // namespace
