// The player's own global functions: the main window, the program's folder
// and name, the movie list, the window shape, the profile, a message pump,
// files of the appended archive, running a script resource, calling a
// global function with an argument object, and the URI functions. Each is a
// class object whose only procedure is its call procedure.
#pragma once

#include <cstdint>
#include <string>

#include "engine/vm/vm.h"

void AppGlobals_Register(ScriptVM* vm);

// What the globals need from the running shell, behind one interface so
// their rules run against a stand-in in tests. The player's own shell works
// on the main frame and the application's profile.
class AppGlobalsShell {
public:
    virtual ~AppGlobalsShell() = default;
    // The main window's handle, 0 when there is none.
    virtual uintptr_t MainWindow() = 0;
    // The value is the Window value of that handle.
    virtual bool IsWindowValueOf(ScriptVM* vm, const ScriptValue& value, uintptr_t window) = 0;
    // out := a Window value of the handle.
    virtual void WrapWindow(ScriptVM* vm, uintptr_t window, ScriptValue* out) = 0;
    // The window-shape setting from setWindowless's arguments, then the
    // main window is asked to apply it again.
    virtual void SetWindowShape(ScriptVM* vm, const ScriptValue* args) = 0;
    // The profile's string value; false when it is missing or empty, or
    // when there is no application profile.
    virtual bool ReadProfile(const std::string& section, const std::string& entry, std::string* text) = 0;
    virtual void WriteProfile(const std::string& section, const std::string& entry, const std::string& text) = 0;
    // Dispatches queued messages until the queue is empty (true), or until
    // the application quits or a close of the main window was deferred (false).
    virtual bool ProcessMessages() = 0;
    // Runs the compiled script resource of that name in the shared interpreter.
    virtual void RunScriptResource(const std::string& name) = 0;
};

// The shell the globals use: the player's own unless a test gives another
// (null restores the player's).
AppGlobalsShell* AppGlobals_Shell();
void AppGlobals_UseShell(AppGlobalsShell* shell);
