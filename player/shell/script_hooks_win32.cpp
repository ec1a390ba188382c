#include "script_hooks.h"

// Each body below is filled by the host class named in its header comment;
// until that class exists there is nothing on the script side to reach.

std::string DesktopToySpritePath() { return {}; }  // DesktopToy's spriteBounds

std::string DesktopToySpriteInfoFrame() { return {}; }  // DesktopToy's spriteInfoFrame
