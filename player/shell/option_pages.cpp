/*
 * Moves project settings to and from the controls of the option pages, and works out what those
 * pages show. LoadOptionPage and SaveOptionPage pick a pair of functions for the page, which walk
 * tables that tie control ids to bits or values. OptionControls is a plain store of checks, texts
 * and numbers by control id, so no window is touched here. OptionPageEnabling works from that
 * store rather than from the settings, so it has to be asked again after a control changes. The
 * remaining functions are small lookups and conversions for labels, colours and help files.
 */
#include "option_pages.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr size_t kPageTextLimit = 256;  // what the pages' edits and combo box take

// Ties a control id to what it stands for: a single bit in check box tables and Bits groups, a
// whole number in Values groups.
struct CheckBit {
    int id;
    uint32_t bit;
};

// A radio group in tab order: each button stands for a value, either a bit
// of a bit set or a whole value.
struct RadioGroup {
    const CheckBit* choices;
    size_t count;
    bool bits;
};

template <size_t N>
constexpr RadioGroup Bits(const CheckBit (&choices)[N]) { return {choices, N, true}; }
template <size_t N>
constexpr RadioGroup Values(const CheckBit (&choices)[N]) { return {choices, N, false}; }

// Appearance
constexpr CheckBit kShapeRadios[] = {{1040, 0}, {1041, 1}, {1042, 2}};
// These radios and the check boxes below share the borderStyle word. Their bits must not overlap,
// because saving simply joins the two results.
constexpr CheckBit kBorderRadios[] = {{1045, 0x1}, {1046, 0x10}, {1047, 0x100}};
constexpr CheckBit kBorderChecks[] = {{1048, 0x1000}, {1107, 0x10000}};
constexpr CheckBit kIconChecks[] = {{1049, 0x1}, {1050, 0x10}, {1051, 0x100}, {1052, 0x1000}};
constexpr CheckBit kScaleRadios[] = {{1053, 0x1}, {1054, 0x10}, {1108, 0x2}, {1034, 0x100}};
// Size and position
constexpr CheckBit kSizeRadios[] = {{1056, 0}, {1057, 1}, {1058, 2}, {1059, 3}, {1060, 4}};
// Interaction
constexpr CheckBit kLeftClickRadios[] = {{1071, 0}, {1072, 1}, {1073, 2}};
constexpr CheckBit kRightClickRadios[] = {{1074, 0}, {1075, 1}, {1076, 2}};
constexpr CheckBit kKeyPressRadios[] = {{1077, 0x1}, {1010, 0x10}};
constexpr CheckBit kKeyPressChecks[] = {{1078, 0x100}};
constexpr CheckBit kExitKeyChecks[] = {{1079, 0x1}, {1080, 0x10}};
constexpr CheckBit kKioskChecks[] = {{1081, 0x1}, {1082, 0x10}, {1083, 0x100}};
// Behaviour
constexpr CheckBit kContextMenuChecks[] = {{1032, 0x1}, {1033, 0x10}, {1035, 0x100}, {1039, 0x1000}};
constexpr CheckBit kBehaviourChecks[] = {{1037, 0x1}, {1084, 0x10}, {1085, 0x100}, {1086, 0x1000}, {1112, 0x2}};
constexpr uint32_t kContextMenuLocked = 0x2;  // "may not be extended": on no page
// Miscellaneous
constexpr CheckBit kSoundHelpChecks[] = {{1019, 0x1}, {1087, 0x10}, {1088, 0x100}, {1089, 0x1000}};
constexpr uint32_t kSwatchStartColor = 0x00FF00;

// Selects the first button that matches and clears the others. With kBorderRadios, 0x110 matches
// both 1046 and 1047, so 1046 is checked and the rest are not.
void LoadRadios(const RadioGroup& group, uint32_t value, OptionControls& c)
{
    const CheckBit* selected = nullptr;
    for (size_t i = 0; i < group.count && !selected; ++i) {
        const CheckBit& choice = group.choices[i];
        if (group.bits ? (value & choice.bit) != 0 : value == choice.bit) selected = &choice;
    }
    if (!selected) return;  // nothing the group can show: it stays as it was
    for (size_t i = 0; i < group.count; ++i) c.checked[group.choices[i].id] = &group.choices[i] == selected;
}

// With no button checked the result is 0. In the Values groups here that equals the first choice;
// in a Bits group it means no bit is set.
uint32_t SaveRadios(const RadioGroup& group, const OptionControls& c)
{
    for (size_t i = 0; i < group.count; ++i)
        if (c.IsChecked(group.choices[i].id)) return group.choices[i].bit;
    return 0;
}

template <size_t N>
void LoadChecks(const CheckBit (&checks)[N], uint32_t value, OptionControls& c)
{
    for (const CheckBit& check : checks) c.checked[check.id] = (value & check.bit) != 0;
}

// Starts from zero, so a bit that has no check box in the table is lost unless the caller joins it
// in again.
template <size_t N>
uint32_t SaveChecks(const CheckBit (&checks)[N], const OptionControls& c)
{
    uint32_t value = 0;
    for (const CheckBit& check : checks)
        if (c.IsChecked(check.id)) value |= check.bit;
    return value;
}

std::string PageText(const OptionControls& c, int id) { return c.Text(id).substr(0, kPageTextLimit); }
// atoi stops at the first character that is not a digit and gives 0 for empty text. The cast keeps
// the low 16 bits, so "65537" becomes 1.
uint16_t PageNumber(const OptionControls& c, int id) { return uint16_t(std::atoi(c.Text(id).c_str())); }

void LoadAppearance(const ProjectSettings& s, OptionControls& c)
{
    // Shape is compared as a whole value, while border and scale are tested bit by bit;
    // SaveAppearance has to use the same kind of group for each field.
    LoadRadios(Values(kShapeRadios), s.windowShape, c);
    LoadRadios(Bits(kBorderRadios), s.borderStyle, c);
    LoadChecks(kBorderChecks, s.borderStyle, c);
    LoadChecks(kIconChecks, s.borderIcons, c);
    LoadRadios(Bits(kScaleRadios), s.scaleMode, c);
    c.text[option_ids::kMaskCombo] = s.maskFile;
    c.text[option_ids::kCaptionEdit] = s.caption;
}

void SaveAppearance(const OptionControls& c, ProjectSettings& s)
{
    s.windowShape = SaveRadios(Values(kShapeRadios), c);
    s.borderStyle = SaveRadios(Bits(kBorderRadios), c) | SaveChecks(kBorderChecks, c);
    s.borderIcons = SaveChecks(kIconChecks, c);
    s.scaleMode = SaveRadios(Bits(kScaleRadios), c);
    s.maskFile = PageText(c, option_ids::kMaskCombo);
    s.caption = PageText(c, option_ids::kCaptionEdit);
}

void LoadSizeAndPosition(const ProjectSettings& s, OptionControls& c)
{
    using namespace option_ids;
    LoadRadios(Values(kSizeRadios), s.windowSize, c);
    c.text[kWidthEdit] = std::to_string(s.width);
    c.text[kHeightEdit] = std::to_string(s.height);
    c.text[kPercentEdit] = std::to_string(s.height);  // the percentage lives in the height
    // An anchor outside the list leaves the list's selection as it was instead of storing an index
    // it does not have.
    if (s.pos < uint32_t(kAnchorCount)) c.number[kAnchorList] = int(s.pos);
    c.text[kXEdit] = std::to_string(s.x);
    c.text[kYEdit] = std::to_string(s.y);
    c.checked[1067] = s.bKeepRatio != 0;
}

void SaveSizeAndPosition(const OptionControls& c, ProjectSettings& s)
{
    using namespace option_ids;
    s.windowSize = SaveRadios(Values(kSizeRadios), c);
    s.width = PageNumber(c, kWidthEdit);
    // windowSize must be saved before this line, since it decides which edit supplies the height:
    // 4, the value of the last size radio, means the percentage.
    s.height = PageNumber(c, s.windowSize == 4 ? kPercentEdit : kHeightEdit);
    const int anchor = c.Number(kAnchorList, -1);
    // No selection, or one out of range, is saved as 0, which AnchorName calls "Top Left".
    s.pos = anchor >= 0 && anchor < kAnchorCount ? uint32_t(anchor) : 0;
    s.x = PageNumber(c, kXEdit);
    s.y = PageNumber(c, kYEdit);
    s.bKeepRatio = c.IsChecked(1067) ? 1 : 0;
}

void LoadInteraction(const ProjectSettings& s, OptionControls& c)
{
    LoadRadios(Values(kLeftClickRadios), s.lBtnClk, c);
    LoadRadios(Values(kRightClickRadios), s.rBtnClk, c);
    LoadRadios(Bits(kKeyPressRadios), s.keyPress, c);
    LoadChecks(kKeyPressChecks, s.keyPress, c);
    LoadChecks(kExitKeyChecks, s.exitKeys, c);
    LoadChecks(kKioskChecks, s.kioskFlags, c);
    // The hot key control takes one number, with the key code in the low byte and the modifiers in
    // the next: code 0x41 with modifiers 0x03 gives 0x0341. SaveInteraction splits it the same
    // way.
    c.number[option_ids::kHotKey] = (s.hotKeyCode & 0xFF) | (s.hotKeyModifiers & 0xFF) << 8;
}

void SaveInteraction(const OptionControls& c, ProjectSettings& s)
{
    s.lBtnClk = SaveRadios(Values(kLeftClickRadios), c);
    s.rBtnClk = SaveRadios(Values(kRightClickRadios), c);
    // The radio bits 0x1 and 0x10 and the check bit 0x100 live in one word, as with the border
    // style.
    s.keyPress = SaveRadios(Bits(kKeyPressRadios), c) | SaveChecks(kKeyPressChecks, c);
    s.exitKeys = SaveChecks(kExitKeyChecks, c);
    s.kioskFlags = SaveChecks(kKioskChecks, c);
    const int hot_key = c.Number(option_ids::kHotKey, 0);
    s.hotKeyCode = uint16_t(hot_key & 0xFF);
    s.hotKeyModifiers = uint16_t((hot_key >> 8) & 0xFF);
}

void LoadBehaviour(const ProjectSettings& s, OptionControls& c)
{
    LoadChecks(kContextMenuChecks, s.contextMenu, c);
    LoadChecks(kBehaviourChecks, s.behaviourFlags, c);
}

void SaveBehaviour(const OptionControls& c, ProjectSettings& s)
{
    // The locked bit has no check box, so it is carried over from the old settings. With 0x3
    // stored and all boxes cleared, 0x2 remains; s must therefore hold the project's current
    // settings, not a fresh record.
    s.contextMenu = (s.contextMenu & kContextMenuLocked) | SaveChecks(kContextMenuChecks, c);
    s.behaviourFlags = SaveChecks(kBehaviourChecks, c);
}

void LoadMiscellaneous(const ProjectSettings& s, OptionControls& c)
{
    LoadChecks(kSoundHelpChecks, s.soundHelpFlags, c);
    c.text[option_ids::kHelpEdit] = s.helpFile;
    c.number[option_ids::kSwatch] = int(s.backgroundColor);
}

void SaveMiscellaneous(const OptionControls& c, ProjectSettings& s)
{
    s.soundHelpFlags = SaveChecks(kSoundHelpChecks, c);
    // The start colour is used only when the store holds no number for the swatch, for instance
    // when the page was never loaded.
    s.backgroundColor = uint32_t(c.Number(option_ids::kSwatch, int(kSwatchStartColor)));
    s.helpFile = PageText(c, option_ids::kHelpEdit);
}

void Enable(std::vector<std::pair<int, bool>>& out, std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids) out.emplace_back(id, enabled);
}

}  // namespace

bool OptionControls::IsChecked(int id) const
{
    // Looks the id up with find, so asking never adds an entry. An unknown id reads as unchecked,
    // just as Text gives an empty string and Number the caller's fallback.
    auto found = checked.find(id);
    return found != checked.end() && found->second;
}

std::string OptionControls::Text(int id) const
{
    auto found = text.find(id);
    return found != text.end() ? found->second : std::string();
}

int OptionControls::Number(int id, int fallback) const
{
    auto found = number.find(id);
    return found != number.end() ? found->second : fallback;
}

// Writes only the chosen page's controls, so one store can hold several pages at once.
void LoadOptionPage(OptionPage page, const ProjectSettings& s, OptionControls& controls)
{
    switch (page) {
    case OptionPage::Appearance: LoadAppearance(s, controls); break;
    case OptionPage::SizeAndPosition: LoadSizeAndPosition(s, controls); break;
    case OptionPage::Interaction: LoadInteraction(s, controls); break;
    case OptionPage::Behaviour: LoadBehaviour(s, controls); break;
    case OptionPage::Miscellaneous: LoadMiscellaneous(s, controls); break;
    }
}

// Overwrites the page's fields with what the store holds. Ids that are absent read as unchecked,
// empty or a default, so a page should be loaded before it is saved, or its settings are reset.
void SaveOptionPage(OptionPage page, const OptionControls& controls, ProjectSettings& s)
{
    switch (page) {
    case OptionPage::Appearance: SaveAppearance(controls, s); break;
    case OptionPage::SizeAndPosition: SaveSizeAndPosition(controls, s); break;
    case OptionPage::Interaction: SaveInteraction(controls, s); break;
    case OptionPage::Behaviour: SaveBehaviour(controls, s); break;
    case OptionPage::Miscellaneous: SaveMiscellaneous(controls, s); break;
    }
}

// Answers pairs of control id and enabled state, for the controls that depend on another one. A
// page without such controls, like Interaction, gives an empty list.
std::vector<std::pair<int, bool>> OptionPageEnabling(OptionPage page, const OptionControls& c)
{
    using namespace option_ids;
    std::vector<std::pair<int, bool>> out;
    switch (page) {
    case OptionPage::Appearance: Enable(out, {kMaskCombo, kMaskButton}, c.IsChecked(1042)); break;
    case OptionPage::SizeAndPosition:
        Enable(out, {kWidthEdit, kWidthSpin, kHeightEdit, kHeightSpin}, c.IsChecked(kCustomSizeRadio));
        Enable(out, {kPercentEdit, kPercentSpin}, c.IsChecked(kPercentRadio));
        // With nothing selected the anchor is -1, which AnchorViewFor treats like a fixed anchor,
        // so the position edits are disabled.
        Enable(out, {kXEdit, kXSpin, kYEdit, kYSpin}, AnchorViewFor(c.Number(kAnchorList, -1)).positionEnabled);
        break;
    case OptionPage::Interaction: break;
    case OptionPage::Behaviour: Enable(out, {kAppIconCheck}, c.IsChecked(kTrayCheck)); break;
    case OptionPage::Miscellaneous: Enable(out, {kHelpEdit, kHelpButton}, c.IsChecked(kHelpCheck)); break;
    }
    return out;
}

const char* AnchorName(int anchor)
{
    static const char* const kNames[kAnchorCount] = {
        "Top Left",    "Top Center",    "Top Right",    "Center Left",
        "Screen Center", "Center Right", "Bottom Left", "Bottom Center",
        "Bottom Right", "Custom: Absolute position", "Custom: Relative about screen"};
    // An anchor out of range gives an empty string, never null, so the result can be used as text
    // without a check.
    return anchor >= 0 && anchor < kAnchorCount ? kNames[anchor] : "";
}

AnchorView AnchorViewFor(int anchor)
{
    // Anchors 9 and 10 are the two custom positions. Only 10, the one relative to the screen, gets
    // 100 as its last value; the others get 65535, the largest 16-bit number.
    if (anchor == 10) return {true, true, 100};
    return {anchor == 9, false, 65535};
}

// A value above 100 falls back to the middle rather than to the end: 640 gives 50, while 100 stays
// 100.
int PercentPosition(int value) { return value > 100 ? 50 : value; }

const char* PreviewResolutionName(int position)
{
    static const char* const kNames[kPreviewPositions] = {"640x480",  "720x480",  "720x576",  "800x600",
                                                          "1024x768", "1152x864", "1280x720", "1280x1024"};
    return position >= 0 && position < kPreviewPositions ? kNames[position] : "";
}

std::string SwatchText(uint32_t color)
{
    char text[16];
    // Pads to six digits, so 0x00FF00 gives "0x00FF00". A value with its top byte set prints up to
    // eight digits, which still fits the 16 characters.
    std::snprintf(text, sizeof text, "0x%06X", unsigned(color));
    return text;
}

// Picks black or full strength for each of the three low bytes on its own, whichever is further
// away: 0x00FF00 gives 0xFF00FF, and 0x7F7F7F gives 0 because 127 is no longer below the limit.
uint32_t SwatchTextColor(uint32_t color)
{
    uint32_t contrast = 0;
    for (int shift = 0; shift < 24; shift += 8)
        if (((color >> shift) & 0xFF) < 127) contrast |= 0xFFu << shift;
    return contrast;
}

HelpFileKind HelpFileKindOf(const std::string& path)
{
    if (path.size() < 4) return HelpFileKind::None;
    std::string extension = path.substr(path.size() - 4);
    // tolower is undefined for negative values other than EOF, so a char outside ASCII has to pass
    // through unsigned char first. "Guide.CHM" is thus recognised as HtmlHelp.
    for (char& ch : extension) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    if (extension == ".chm") return HelpFileKind::HtmlHelp;
    if (extension == ".hlp") return HelpFileKind::WinHelp;
    return HelpFileKind::None;
}
