// Test fixture for GUI tests that need a main frame in this process: an OLE
// session, script resources in memory naming the stand-in control, fresh
// project settings, and a frame made with the player's classes (or none).
// Scripts run through the frame's Zelph_Eval and answer their value as text;
// scratch files, the start movie among them, go with the test.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/vm/script_interp.h"
#include "flashctl_test_support.h"
#include "main_frame.h"
#include "player/classes/class_registration.h"
#include "player_state.h"
#include "script_resources.h"
#include "window.h"

// A script value as text: strings as they are, "(undefined)", "(null)",
// "true"/"false", integers in decimal, anything else "(other)".
inline std::string ScriptValueText(const ScriptValue& value)
{
    switch (value.tag) {
    case TagString: return std::string(value.u.s->text, value.u.s->text + value.u.s->length);
    case TagUndefined: return "(undefined)";
    case TagNull: return "(null)";
    case TagBoolean: return value.u.b ? "true" : "false";
    case TagInteger: return std::to_string(value.u.i);
    default: return "(other)";
    }
}

class MainFrameFixture : public ::testing::Test {
protected:
    // Tests change the settings and add scripts (an "Initialize" script
    // among them) before they call MakeFrame.
    void SetUp() override
    {
        ASSERT_TRUE(ole_.ok());
        ProjectSettingsRecord() = ProjectSettings();
        resources_.AddScript("_GetFlashPlayer", "\"/flashctl.ocx\";");
    }
    void TearDown() override
    {
        frame_.reset();
        DropQuitRequests();
        for (const std::wstring& file : scratch_files_) DeleteFileW(file.c_str());
    }

    static const ClassRegistrarList* PlayerRegistrars()
    {
        static const ClassRegistrarList list = player_class_registrars();
        return &list;
    }

    // Makes the main frame over the given resources (the fixture's own when
    // null) with the given classes (none when null). Call it through
    // ASSERT_NO_FATAL_FAILURE.
    void MakeFrame(const ClassRegistrarList* registrars = PlayerRegistrars(), ResourceProvider* resources = nullptr)
    {
        frame_ = std::make_unique<CMainFrame>(resources ? *resources : resources_, registrars);
        ASSERT_TRUE(frame_->CreateFrame(nullptr, nullptr));
    }
    // MakeFrame, then the frame shown at a place (top-most when `after` is
    // HWND_TOPMOST, left in the z-order when null) and its Initialize script run.
    void MakeInitializedFrame(HWND after, int x, int y, int width, int height,
                              const ClassRegistrarList* registrars = PlayerRegistrars())
    {
        ASSERT_NO_FATAL_FAILURE(MakeFrame(registrars));
        ShowFrameAt(after, x, y, width, height);
        ASSERT_TRUE(frame_->RunInitializeScript());
    }
    void ShowFrameAt(HWND after, int x, int y, int width, int height)
    {
        SetWindowPos(frame_->hwnd(), after, x, y, width, height, SWP_SHOWWINDOW | (after ? 0 : SWP_NOZORDER));
    }

    // A file name in the temporary folder; the file is deleted after the test.
    std::wstring ScratchFile(const std::wstring& name)
    {
        scratch_files_.push_back(flashctl_test::ScratchPath(name));
        return scratch_files_.back();
    }
    // Writes a movie as a scratch file and loads it as the frame's start
    // movie. Call it through ASSERT_NO_FATAL_FAILURE.
    void LoadScratchMovie(const std::wstring& name, const std::vector<uint8_t>& movie)
    {
        const std::wstring path = ScratchFile(name);
        ASSERT_TRUE(flashctl_test::WriteBytes(path, movie));
        frame_->LoadStartMovie(std::string(path.begin(), path.end()));
    }

    // The value of a script run through Zelph_Eval, as ScriptValueText.
    std::string Eval(const std::string& source)
    {
        frame_->OnFsCommand("Zelph_Eval", source.c_str());
        ScriptInterp* interp = frame_->scripts().interp();
        return interp ? ScriptValueText(interp->vm->result) : "(no interpreter)";
    }

    // Runs a script as a script resource of its own (the frame keeps what it
    // compiled) and answers its value as ScriptValueText, or "<failed>".
    std::string RunAsResource(const std::string& source)
    {
        std::string name = "probe" + std::to_string(++resource_runs_);
        resources_.AddScript(name, source.c_str());
        const ScriptValue* result = frame_->RunScriptResource(name);
        return result ? ScriptValueText(*result) : "<failed>";
    }

    bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 15000)
    {
        return classlib::PumpMessagesUntil(done, timeout_ms);
    }
    // Keeps the windows alive for a while (for checks that nothing more happens).
    void Pump(DWORD ms)
    {
        DWORD start = GetTickCount();
        PumpUntil([&] { return GetTickCount() - start >= ms; }, ms + 1000);
    }

    // Destroying the main window ends a message loop: drop that request, so
    // the next test's pumping is not cut short.
    static void DropQuitRequests()
    {
        MSG quit;
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    }

    classlib::OleSession ole_;
    MemoryScriptResources resources_;
    std::unique_ptr<CMainFrame> frame_;

private:
    int resource_runs_ = 0;
    std::vector<std::wstring> scratch_files_;
};
