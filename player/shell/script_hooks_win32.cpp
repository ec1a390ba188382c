#include "script_hooks.h"

// Each body below is filled by the host class named in its header comment;
// until that class exists there is nothing on the script side to reach.

void BeginMovieDrag() {}  // DragDrop's drag out of the movie

bool TranslateMenuAccelerators(MSG*) { return false; }  // Menu's accelerator tables

void FireMenuCommand(ScriptInterp*, UINT) {}  // Menu's onCommand

bool FireMenuUpdateItem(ScriptInterp*, UINT, HMENU) { return false; }  // Menu's onUpdateItem

HICON GetMenuCommandIcon(UINT) { return nullptr; }  // Menu's item icons

std::string DesktopToySpritePath() { return {}; }  // DesktopToy's spriteBounds

std::string DesktopToySpriteInfoFrame() { return {}; }  // DesktopToy's spriteInfoFrame

bool TwainProcessMessage(MSG*) { return false; }  // Image's TWAIN session
