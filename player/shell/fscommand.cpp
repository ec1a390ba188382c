/*
 * Turns a command name and its text argument into an action of the player. DispatchFsCommand looks
 * the name up in a fixed table through MatchFsCommand, then passes the argument on to the script
 * host, the window interface or the project settings. A scope object lives through the whole
 * dispatch, and the quit command uses the nesting count to choose between ending the interpreter
 * now and putting that off.
 */
#include "fscommand.h"

#include <cstring>

namespace {

// Folds only the ASCII letters A to Z, by adding 32, so 'Q' (81) equals 'q' (113) in every C
// locale. Other bytes must match exactly.
bool EqualIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; a++, b++) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    // The loop stops at the end of the shorter text. Both must end there, so "quit" does not match
    // "quits".
    return *a == *b;
}

struct CommandName {
    const char* name;
    FsCommandKind kind;
};

const CommandName kCommands[] = {
    {"Zelph_Quit", FsCommandKind::ZelphQuit},
    {"Zelph_Run", FsCommandKind::ZelphRun},
    {"Zelph_AsynRun", FsCommandKind::ZelphAsynRun},
    {"Zelph_Eval", FsCommandKind::ZelphEval},
    {"Zelph_File", FsCommandKind::ZelphFile},
    {"Zelph_Trace", FsCommandKind::ZelphTrace},
    {"quit", FsCommandKind::Quit},
    {"fullscreen", FsCommandKind::FullScreen},
    {"exec", FsCommandKind::Exec},
};

constexpr uint32_t kSizeFullScreen = 1, kSizeDefault = 0;
constexpr uint32_t kBorderNone = 1, kBorderResizable = 256;

}  // namespace

FsCommandKind MatchFsCommand(const char* command)
{
    if (!command) return FsCommandKind::Other;
    for (const CommandName& c : kCommands)
        if (EqualIgnoringCase(command, c.name)) return c.kind;
    return FsCommandKind::Other;
}

void SetFullScreenSettings(ProjectSettings& settings, const std::string& argument)
{
    if (EqualIgnoringCase(argument.c_str(), "true")) {
        settings.windowSize = kSizeFullScreen;
        settings.borderStyle = kBorderNone;
        settings.windowShape = 0;
    } else if (EqualIgnoringCase(argument.c_str(), "false")) {
        settings.windowSize = kSizeDefault;
        settings.borderStyle = kBorderResizable;
        settings.windowShape = 0;
    }
}

void DispatchFsCommand(PlayerScripts& scripts, FsCommandWindow& window, ProjectSettings& settings,
                       const char* command, const char* argument)
{
    if (!command) return;
    // Must stay a named local: it has to live until the switch is done, because the quit case
    // reads the nesting count.
    ScriptCallScope running;
    const std::string arg = argument ? argument : "";
    switch (MatchFsCommand(command)) {
    case FsCommandKind::ZelphQuit:
        // Inside another call into scripts (a pumped message, a dialog, a
        // bridge call) the interpreter is still running below us: ending it
        // waits until that call has returned.
        if (ReentrancyCount() > 1) window.DeferScriptQuit();
        else scripts.DestroyInterp();
        break;
    case FsCommandKind::ZelphRun:
        // The lookup comes first, so an unknown resource name does not bring up an interpreter.
        if (ScriptCacheEntry* entry = scripts.FindScriptResource(arg))
            if (scripts.EnsureInterp()) scripts.RunCompiledScript(*entry);
        break;
    case FsCommandKind::ZelphAsynRun:
        window.QueueAsyncRun(arg);
        break;
    case FsCommandKind::ZelphEval:
        scripts.EvalSource(arg.c_str());
        break;
    case FsCommandKind::ZelphFile:
        scripts.RunFile(arg.c_str());
        break;
    case FsCommandKind::Quit:
        window.CloseMainWindow();
        break;
    case FsCommandKind::FullScreen:
        SetFullScreenSettings(settings, arg);
        // Runs even when the argument was neither "true" nor "false"; the unchanged settings are
        // then applied again.
        window.ApplyWindowSettings();
        break;
    case FsCommandKind::Exec:
        window.ExecProgram(arg);
        break;
    // Recognised by name, but handled like an unknown command: nothing happens.
    case FsCommandKind::ZelphTrace:
    case FsCommandKind::Other:
        break;
    }
}
