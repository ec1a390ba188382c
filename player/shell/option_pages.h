// The options sheet's pages as control values: which boxes and radio
// buttons are checked, the texts of edits and combo boxes, list selections
// and the hot key, and how each page moves them to and from its block of
// the project settings. Free of any window, so the rules are tested as
// tables; the pages themselves only copy these values to their controls.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "project_settings.h"

enum class OptionPage { Appearance, SizeAndPosition, Interaction, Behaviour, Miscellaneous };

// Control ids of the pages that their windows need beyond the value tables.
namespace option_ids {
constexpr int kMaskCombo = 1043, kMaskButton = 1044, kCaptionEdit = 1055;
constexpr int kWidthEdit = 1061, kHeightEdit = 1062, kWidthSpin = 1021, kHeightSpin = 1023;
constexpr int kPercentEdit = 1063, kPercentSpin = 1068;
constexpr int kAnchorList = 1064, kXEdit = 1065, kYEdit = 1027, kXSpin = 1028, kYSpin = 1029;
constexpr int kXUnit = 1069, kYUnit = 1070, kPreviewSlider = 1038, kPreviewLabel = 1066;
constexpr int kCustomSizeRadio = 1059, kPercentRadio = 1060;
constexpr int kHotKey = 1016;
constexpr int kTrayCheck = 1086, kAppIconCheck = 1112;
constexpr int kBackgroundCheck = 1019, kHelpCheck = 1089, kHelpEdit = 1020, kHelpButton = 1090, kSwatch = 1091;
}  // namespace option_ids

// One page's controls. A page is loaded by setting only the entries a load
// names; a control a load leaves out keeps what it showed.
struct OptionControls {
    std::map<int, bool> checked;       // check boxes and radio buttons by id
    std::map<int, std::string> text;   // edits and editable combo boxes
    std::map<int, int> number;         // the anchor list's selection; the hot key (key | modifiers << 8)

    bool IsChecked(int id) const;
    std::string Text(int id) const;
    int Number(int id, int fallback) const;
};

// The page's block of S shown in controls: only values the page can show
// are set (a shape of 3 or a border style without any of its three bits
// leave their radio buttons alone).
void LoadOptionPage(OptionPage page, const ProjectSettings& s, OptionControls& controls);

// The controls written back into the page's block of S: the block is cleared,
// then the checked boxes and radio buttons set their bits or values and the
// texts are copied; numbers are read as atoi does and kept as 16-bit values.
// The context menu's "may not be extended" bit, which no page shows, is kept.
void SaveOptionPage(OptionPage page, const OptionControls& controls, ProjectSettings& s);

// Which controls the page enables for the current values, as (id, enabled).
std::vector<std::pair<int, bool>> OptionPageEnabling(OptionPage page, const OptionControls& controls);

// The size-and-position page's anchor list: entries 9 and 10 give a position
// of their own; entry 10 is in percent of the screen.
constexpr int kAnchorCount = 11;
const char* AnchorName(int anchor);
struct AnchorView {
    bool positionEnabled;
    bool percent;  // units "%" and a range of 0 to 100, else "Pixels" and 0 to 65535
    int rangeMax;
};
AnchorView AnchorViewFor(int anchor);
// A position switched to percent: a value above 100 becomes 50.
int PercentPosition(int value);

// The hidden screen preview: slider positions 0 to 7 name a resolution.
constexpr int kPreviewPositions = 8, kPreviewStart = 3;
const char* PreviewResolutionName(int position);

// The miscellaneous page's colour swatch: its caption and a text colour that
// stands out (each channel 255 where the colour's is below 127, else 0).
std::string SwatchText(uint32_t color);
uint32_t SwatchTextColor(uint32_t color);

// Help files by extension: the last four characters, in lower case.
enum class HelpFileKind { None, HtmlHelp, WinHelp };
HelpFileKind HelpFileKindOf(const std::string& path);
