// The player's fscommand commands: how a command name is recognised and
// what each one does. The main frame supplies the window actions.
#pragma once

#include <string>

#include "objects/desktop/script_call_scope.h"
#include "player_scripts.h"
#include "project_settings.h"

enum class FsCommandKind {
    ZelphQuit,
    ZelphRun,
    ZelphAsynRun,
    ZelphEval,
    ZelphFile,
    ZelphTrace,
    Quit,
    FullScreen,
    Exec,
    Other,
};

// Compares ignoring letter case; null and unknown commands are Other.
FsCommandKind MatchFsCommand(const char* command);

// The window side of the commands.
class FsCommandWindow {
public:
    virtual ~FsCommandWindow() = default;
    virtual void QueueAsyncRun(const std::string& name) = 0;
    virtual void CloseMainWindow() = 0;
    // Zelph_Quit again once no call into scripts runs any more.
    virtual void DeferScriptQuit() = 0;
    // Styles, size and position (with the current movie) and shape again.
    virtual void ApplyWindowSettings() = 0;
    virtual void ExecProgram(const std::string& text) = 0;
};

// "true" (any case): full screen without border; "false": the default size
// with a resizable border; both without a shape. Anything else changes nothing.
void SetFullScreenSettings(ProjectSettings& settings, const std::string& argument);

// One command with its text argument (null is taken as empty).
void DispatchFsCommand(PlayerScripts& scripts, FsCommandWindow& window, ProjectSettings& settings,
                       const char* command, const char* argument);
