// PConn and the calls between running players under Wine: a main frame in
// this process listening and called from its own scripts, a mailbox without
// an interpreter or not opened by PConn, and a listener in a second process.
#include <gtest/gtest.h>

#include <string>

#include "engine/vm/script_interp.h"
#include "flashctl_test_support.h"
#include "instance_mailbox.h"
#include "main_frame.h"
#include "main_frame_fixture.h"
#include "player/classes/class_registration.h"
#include "player_state.h"

namespace {

class PConnFrame : public MainFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainFrameFixture::SetUp());
        resources_.AddScript("Initialize",
                             "var box = new PConn(); function echo(a, b) { return a + \"|\" + b; }"
                             "function text(n) { n = parseInt(n); var s = \"x\"; while (s.length < n) s = s + s; return s.substring(0, n); }");
        ASSERT_NO_FATAL_FAILURE(MakeFrame());
    }
};

TEST_F(PConnFrame, AListenerAnswersCallsByMailboxName)
{
    ASSERT_TRUE(frame_->RunInitializeScript());
    EXPECT_EQ("[PConn Object]", Eval("box.toString();"));
    EXPECT_EQ("[PConn Object]", Eval("PConn().toString();"));
    EXPECT_EQ("(undefined)", Eval("PConn().listen(\"qv_pconn_shell\");"));  // no instance: only toString
    EXPECT_EQ("false", Eval("box.listen();"));
    EXPECT_EQ("true", Eval("box.listen(\"qv_pconn_a\");"));
    EXPECT_EQ("a|b", Eval("box.send(\"qv_pconn_a\", \"echo\", \"a,,b\");"));
    EXPECT_EQ("undefined|undefined", Eval("box.send(\"qv_pconn_a\", \"echo\");"));
    EXPECT_EQ("undefined", Eval("box.send(\"qv_pconn_a\", \"absent\", \"x\");"));
    EXPECT_EQ("(undefined)", Eval("box.send(\"qv_pconn_nobody\", \"echo\", \"x\");"));
    EXPECT_EQ("(undefined)", Eval("box.send(1, \"echo\", \"x\");"));
    EXPECT_EQ("(undefined)", Eval("box.send(\"qv_pconn_a\", \"text\", \"0\");"));  // an empty result

    // The reply area holds 65531 characters and the NUL.
    EXPECT_EQ(65531u, Eval("box.send(\"qv_pconn_a\", \"text\", \"65531\");").size());
    EXPECT_EQ("(undefined)", Eval("box.send(\"qv_pconn_a\", \"text\", \"65532\");"));

    // A second listen moves the object to the new name.
    EXPECT_EQ("true", Eval("box.listen(\"qv_pconn_b\");"));
    EXPECT_EQ("(undefined)", Eval("box.send(\"qv_pconn_a\", \"echo\", \"x\");"));
    EXPECT_EQ("x|y", Eval("box.send(\"qv_pconn_b\", \"echo\", \"x,y\");"));
    EXPECT_EQ(0, ReentrancyCount());

    // A collected object closes its mailbox, and so does the end of the interpreter.
    EXPECT_EQ("true", Eval("var other = new PConn(); other.listen(\"qv_pconn_c\");"));
    EXPECT_EQ("c|", Eval("box.send(\"qv_pconn_c\", \"echo\", \"c\") + \"\";").substr(0, 2));
    Eval("other = null; var junk; for (var i = 0; i < 200000; i++) junk = \"garbage \" + i;");
    EXPECT_EQ("(undefined)", Eval("box.send(\"qv_pconn_c\", \"echo\", \"c\");"));
    frame_->OnFsCommand("Zelph_Quit", "");
    EXPECT_FALSE(CallOtherInstance("qv_pconn_b", "echo", "a").has_value());
}

TEST_F(PConnFrame, OnlyMailboxesThePlayerListensOnWithAnInterpreterAnswer)
{
    // No interpreter (the control-file script made one; Zelph_Quit ends it): no answer.
    frame_->OnFsCommand("Zelph_Quit", "");
    ASSERT_EQ(nullptr, frame_->scripts().interp());
    HANDLE bare = CreateIpcMailbox(frame_->hwnd(), "qv_pconn_bare", 0x10000);
    ASSERT_NE(nullptr, bare);
    EXPECT_FALSE(CallOtherInstance("qv_pconn_bare", "echo", "a").has_value());

    // A mailbox someone else made, naming this window, gets no answer either.
    ASSERT_TRUE(frame_->RunInitializeScript());
    HANDLE foreign = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 0x10000, "qv_pconn_foreign");
    ASSERT_NE(nullptr, foreign);
    void* view = MapViewOfFile(foreign, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    ASSERT_NE(nullptr, view);
    *static_cast<uint32_t*>(view) = uint32_t(reinterpret_cast<uintptr_t>(frame_->hwnd()));
    EXPECT_FALSE(CallOtherInstance("qv_pconn_foreign", "echo", "a").has_value());
    UnmapViewOfFile(view);
    CloseHandle(foreign);

    EXPECT_EQ("a|undefined", CallOtherInstance("qv_pconn_bare", "echo", "a").value_or("(none)"));
    CloseIpcMailbox(bare);
    EXPECT_FALSE(CallOtherInstance("qv_pconn_bare", "echo", "a").has_value());
    EXPECT_FALSE(CallOtherInstance(nullptr, "echo", "a").has_value());
}

// A named event of this process's own, closed with the test.
struct Event {
    explicit Event(const std::string& event_name) : name(event_name)
    {
        handle = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    }
    ~Event() { CloseHandle(handle); }
    std::string name;
    HANDLE handle;
};

TEST(PConnProcesses, ACallReachesAListenerInAnotherProcess)
{
    const std::string suffix = std::to_string(GetCurrentProcessId());
    const std::string mailbox = "qv_pconn_remote_" + suffix;
    Event ready("qv_pconn_ready_" + suffix), quit("qv_pconn_quit_" + suffix);
    ASSERT_TRUE(ready.handle && quit.handle);

    std::wstring program = flashctl_test::ProgramFolder() + L"pconn_listener.exe";
    std::string arguments = mailbox + " " + ready.name + " " + quit.name;
    std::wstring command = L"\"" + program + L"\" " + std::wstring(arguments.begin(), arguments.end());
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessW(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready.handle, 60000));

    // The caller needs no window: a plain interpreter with the player's classes.
    ClassRegistrarList registrars = player_class_registrars();
    ScriptInterp* interp = interp_create(nullptr, &registrars);
    ASSERT_NE(nullptr, interp);
    std::string call = "var c = new PConn(); c.send(\"" + mailbox + "\", \"echo\", \"from,caller\");";
    EXPECT_EQ(1, interp_eval_source(interp, call.c_str()));
    EXPECT_EQ("from|caller", ScriptValueText(interp->vm->result));
    EXPECT_EQ(1, interp_eval_source(interp, ("c.send(\"" + mailbox + "\", \"pid\");").c_str()));
    EXPECT_EQ(TagString, interp->vm->result.tag);  // the reply comes as text, not a number
    EXPECT_EQ(std::to_string(process.dwProcessId), ScriptValueText(interp->vm->result));
    interp_destroy(interp);

    SetEvent(quit.handle);
    bool ended = WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0;
    EXPECT_TRUE(ended);
    if (!ended) TerminateProcess(process.hProcess, 3);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    EXPECT_EQ(0u, status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

}  // namespace
