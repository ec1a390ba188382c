#include "objects/desktop/dialogs/font_families.h"

// No system font list here: getFonts answers null.
std::vector<std::string> ListFontNames(uint8_t, const std::string&) { return {}; }
