// Outside Windows there is no main window, profile or message queue: the
// globals answer as a player without them, unless a test gives a shell.
#include "objects/desktop/appglobals/app_globals.h"

namespace {

class NoShell : public AppGlobalsShell {
public:
    uintptr_t MainWindow() override { return 0; }
    bool IsWindowValueOf(ScriptVM*, const ScriptValue&, uintptr_t) override { return false; }
    void WrapWindow(ScriptVM*, uintptr_t, ScriptValue* out) override { *out = value_null(); }
    void SetWindowShape(ScriptVM*, const ScriptValue*) override {}
    bool ReadProfile(const std::string&, const std::string&, std::string*) override { return false; }
    void WriteProfile(const std::string&, const std::string&, const std::string&) override {}
    bool ProcessMessages() override { return true; }
    void RunScriptResource(const std::string&) override {}
};

NoShell g_no_shell;
AppGlobalsShell* g_shell = nullptr;

}  // namespace

AppGlobalsShell* AppGlobals_Shell() { return g_shell ? g_shell : &g_no_shell; }
void AppGlobals_UseShell(AppGlobalsShell* shell) { g_shell = shell; }
