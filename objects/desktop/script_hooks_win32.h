// The places where the shell hands events to script host classes: the
// Application object's movie hooks, the DragDrop object, the script menus,
// the DesktopToy sprite and an active TWAIN session. Windows only.
#pragma once

#include <windows.h>

#include <string>

struct ScriptInterp;

// Application: the script's choice of start movie (true with a path), and
// the notice that the main control accepted a movie.
bool CallOnGetMovie(std::string& path);
void FireOnMovieLoaded(const std::string& path);

// DragDrop: a drag out of the movie, started by the first move with a button held.
void BeginMovieDrag();

// Menu: accelerators of script menus, and commands 47000 to 56999.
bool TranslateMenuAccelerators(MSG* msg);
void FireMenuCommand(ScriptInterp* interp, UINT id);
// Answers true when the script set the item's state.
bool FireMenuUpdateItem(ScriptInterp* interp, UINT id, HMENU menu);
// The 16x16 icon a script gave the command, or null; for the menu painter.
HICON GetMenuCommandIcon(UINT id);
// The command string of an id, or null.
const char* LookupMenuCommand(UINT id);

// DesktopToy: the sprite's variable path and the frame label that computes
// its bounds; empty when the script set none.
std::string DesktopToySpritePath();
std::string DesktopToySpriteInfoFrame();

// Image: an active TWAIN session sees every message first; true when it took it.
bool TwainProcessMessage(MSG* msg);
