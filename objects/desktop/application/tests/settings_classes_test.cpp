// The settings objects over a recording shell: what each write stores in the
// record, which window-option step it asks for, and what reads give back;
// the hot-key text they show.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corelib/tests/script_runner.h"
#include "objects/desktop/application/settings_classes.h"
#include "objects/desktop/application/settings_shell.h"

namespace {

// Every step the classes ask for, in order, as text.
class RecordingShell : public SettingsShell {
public:
    // The record is held here by value, so a test can set a field directly before a script reads
    // it, or check it after a script wrote it.
    ProjectSettings settings;
    // Empty until a test assigns it, which stands for no movie being loaded.
    std::string movie;
    std::vector<std::string> steps;

    // Hands out a reference, so what the settings objects write lands in the same record that the
    // tests inspect.
    ProjectSettings& Settings() override { return settings; }
    void ApplyWindowShape() override { steps.push_back("shape"); }
    void ApplyWindowStyles() override { steps.push_back("styles"); }
    void SetScaleMode(uint32_t mode) override { steps.push_back("scale " + std::to_string(mode)); }
    void SetCaption(const std::string& caption) override { steps.push_back("caption " + caption); }
    void SetClassIcon(const std::string& path) override { steps.push_back("icon " + path); }
    std::string MoviePath() override { return movie; }
    void ApplySizeAndPosition(const std::string& path) override { steps.push_back("place " + path); }
    void ReapplyKioskMode(uint32_t flags) override { steps.push_back("kiosk " + std::to_string(flags)); }
    // Made-up names show both arguments the formatter passes and do not depend on a keyboard
    // layout: key 0x74 that is not extended gives "key116", extended key 0x24 gives "ext36".
    KeyNameSource KeyNames() override
    {
        return [](uint8_t key, bool extended) { return (extended ? "ext" : "key") + std::to_string(key); };
    }
    void ApplyTopMost() override { steps.push_back("topmost"); }
    void ApplySystemMenu() override { steps.push_back("menu"); }
    void ShowTrayIcon() override { steps.push_back("tray on"); }
    void HideTrayIcon() override { steps.push_back("tray off"); }
};

// Joins the steps with "; " so that one string comparison checks their number, order and arguments
// together. No steps give an empty string.
std::string Steps(const std::vector<std::string>& steps)
{
    std::string joined;
    for (const std::string& step : steps) joined += (joined.empty() ? "" : "; ") + step;
    return joined;
}

// Puts the four settings objects in a script runner and points them at a recording shell. The test
// framework builds a new fixture for each test, so no record or step list carries over from one
// test to the next.
class SettingsObjects : public ::testing::Test {
protected:
    SettingsObjects()
        : runner({Appearance_Register, SizeAndPos_Register, Interaction_Register, Behaviour_Register})
    {
        ApplicationSettings_UseShell(&shell);
    }
    // This body runs before the members are destroyed, so the settings objects let go of the shell
    // while it still exists.
    ~SettingsObjects() override { ApplicationSettings_UseShell(nullptr); }

    // The script's value as text, and the steps it asked for.
    std::string Run(const std::string& source)
    {
        // Clears the steps but not the record. Within a test the stored settings therefore carry
        // on from one Run to the next, while Steps() tells what the latest Run asked for.
        shell.steps.clear();
        return runner.run(source);
    }
    // The member hides the free function of the same name, so the :: is needed to reach the one
    // that takes a list.
    std::string Steps() const { return ::Steps(shell.steps); }

    RecordingShell shell;
    ScriptRunner runner;
    // A short name for the shell's record. It must stay declared after shell, because members are
    // initialized in declaration order.
    ProjectSettings& s = shell.settings;
};

TEST_F(SettingsObjects, GlobalsNamesAndConstants)
{
    EXPECT_EQ("[object Appearance] [object SizeAndPos] [object Interaction] [object Behaviour]",
              Run("_Appearance_.toString() + ' ' + _SizeAndPos_ + ' ' + _Interaction_ + ' ' + _Behaviour_;"));
    // Calling a global or using new on it gives back the same object, so scripts cannot make a
    // second copy of the settings.
    EXPECT_EQ("true true", Run("(_Behaviour_() == _Behaviour_) + ' ' + (new _SizeAndPos_() == _SizeAndPos_);"));
    // typeof lets the script ask about a name that may not exist without raising an error.
    EXPECT_EQ("undefined", Run("typeof Appearance;"));
    EXPECT_EQ("1 65536 4096 256 2 3 8 2 256 16 4096",
              Run("[$WSTRANSPARENT, $BSHIDETASKBUTTON, $BIHELP, $SMSTRETCHFIT, $SMNOBORDER, $SSCUSTOMIZED,"
                  " $ASBOTTOMRIGHT, $RBIGNORE, $KPDISABLEWINDOWKEYS, $EKHOTKEY, $CMHELP].join(' ');"));
}

TEST_F(SettingsObjects, AppearanceStoresAndApplies)
{
    // A text as shape is stored in two fields: windowShape becomes 2 and maskFile takes the name,
    // which the read then returns in place of the number.
    EXPECT_EQ("star", Run("_Appearance_.windowShape = 'star'; _Appearance_.windowShape;"));
    EXPECT_EQ(2u, s.windowShape);
    EXPECT_EQ("shape", Steps());
    EXPECT_EQ("0", Run("_Appearance_.windowShape = 0; _Appearance_.windowShape;"));
    EXPECT_EQ("star", s.maskFile);  // kept for a later mask shape

    // Integers only: a double, a boolean or null changes nothing and applies nothing.
    s.borderStyle = 0x10;
    // 16 is the 0x10 put straight into the record, so it shows that neither rejected write touched
    // the field.
    EXPECT_EQ("16", Run("_Appearance_.borderStyle = 1.0; _Appearance_.borderStyle = true;"
                        "_Appearance_.windowShape = null; _Appearance_.borderStyle;"));
    EXPECT_EQ("", Steps());
    // The flags are stored combined: 1 | 0x100 is 257 and 1 | 0x1000 is 4097. Each of the two
    // writes asks for its own styles step.
    EXPECT_EQ("257 4097", Run("_Appearance_.borderStyle = $BSNONE | $BSRESIZABLE;"
                              "_Appearance_.borderIcons = $BIMAXIMIZE | $BIHELP;"
                              "_Appearance_.borderStyle + ' ' + _Appearance_.borderIcons;"));
    EXPECT_EQ("styles; styles", Steps());
    // With all bits set the value reads back as the signed -1, not as a large positive number.
    EXPECT_EQ("-1", Run("_Appearance_.borderIcons = -1; _Appearance_.borderIcons;"));

    EXPECT_EQ("2", Run("_Appearance_.scaleMode = $SMNOBORDER; _Appearance_.scaleMode;"));
    EXPECT_EQ("scale 2", Steps());

    // The number 7 is not turned into text: the caption stays, and the single step below belongs
    // to the first write.
    EXPECT_EQ("Hello", Run("_Appearance_.caption = 'Hello'; _Appearance_.caption = 7; _Appearance_.caption;"));
    EXPECT_EQ("caption Hello", Steps());

    // The icon can be written but reads as undefined; its path goes to the shell. A value that is
    // not text asks for nothing.
    EXPECT_EQ("undefined", Run("_Appearance_.icon = 'app.ico'; _Appearance_.icon = 3; typeof _Appearance_.icon;"));
    EXPECT_EQ("icon app.ico", Steps());
}

TEST_F(SettingsObjects, LongTextsAreCutToTheRecordsFields)
{
    // The script builds 300 characters, and both fields keep 259 of them. The shape's length is
    // that of the mask name, since a text shape reads back from maskFile.
    EXPECT_EQ("259 259", Run("var t = ''; for (var i = 0; i < 300; i++) t += 'abcdefghij'.charAt(i % 10);"
                             "_Appearance_.caption = t; _Appearance_.windowShape = t;"
                             "_Appearance_.caption.length + ' ' + _Appearance_.windowShape.length;"));
    EXPECT_EQ(259u, s.caption.size());
    EXPECT_EQ(259u, s.maskFile.size());
}

TEST_F(SettingsObjects, SizeAndPositionApplyOnlyWithAMovie)
{
    // Giving a custom size or position also switches the matching mode: windowSize becomes 3,
    // which is $SSCUSTOMIZED, and pos becomes 9.
    EXPECT_EQ("3 9", Run("_SizeAndPos_.setCustomSize(640, 480); _SizeAndPos_.setCustomPos(10, 20);"
                         "_SizeAndPos_.windowSize + ' ' + _SizeAndPos_.pos;"));
    EXPECT_EQ("", Steps());  // no movie: stored only
    EXPECT_EQ(640, s.width);
    EXPECT_EQ(480, s.height);
    EXPECT_EQ(10, s.x);
    EXPECT_EQ(20, s.y);

    shell.movie = "start.swf";
    // The arguments are x, y, width, height. All four are stored before applying, so one call
    // gives one placement followed by one shape step.
    Run("_SizeAndPos_.setCustomSizeAndPos(1, 2, 70000, -1);");
    EXPECT_EQ("place start.swf; shape", Steps());
    EXPECT_EQ(1, s.x);
    EXPECT_EQ(2, s.y);
    // 70000 - 65536 leaves 4464. In the same way the height of -1 becomes 65535.
    EXPECT_EQ(70000 & 0xFFFF, s.width);  // the low 16 bits
    EXPECT_EQ(0xFFFF, s.height);

    // Missing or non-integer arguments do nothing at all.
    Run("_SizeAndPos_.setCustomSize(800); _SizeAndPos_.setCustomPos(5, 6.5);"
        "_SizeAndPos_.setCustomSizeAndPos(1, 2, 3); _SizeAndPos_.windowSize = '1'; _SizeAndPos_.pos = 2.0;");
    EXPECT_EQ("", Steps());
    // Still 1 although the 5 in setCustomPos(5, 6.5) was a good integer: one bad argument rejects
    // the whole call, with no half-stored position.
    EXPECT_EQ(1, s.x);

    // Each of the two mode writes places the window and shapes it again, hence two pairs of steps.
    EXPECT_EQ("4 2", Run("_SizeAndPos_.windowSize = $SSPERCENT; _SizeAndPos_.pos = $ASTOPRIGHT;"
                         "_SizeAndPos_.windowSize + ' ' + _SizeAndPos_.pos;"));
    EXPECT_EQ("place start.swf; shape; place start.swf; shape", Steps());

    // Unlike the integer settings, a flag takes a value of another type by its truth: 'yes' reads
    // back as true and 0 as false.
    EXPECT_EQ("true false", Run("_SizeAndPos_.bKeepRatio = 'yes'; var a = _SizeAndPos_.bKeepRatio;"
                                "_SizeAndPos_.bKeepRatio = 0; a + ' ' + _SizeAndPos_.bKeepRatio;"));
    EXPECT_EQ("", Steps());  // stored only
}

TEST_F(SettingsObjects, InteractionStoresInputModesAndReappliesKioskMode)
{
    // The 2.5 and the '1' come last and are ignored, so the earlier values remain. The exit keys
    // combine as 1 | 16 = 17.
    EXPECT_EQ("1 2 16 17", Run("_Interaction_.lBtnClk = $LBDRAG; _Interaction_.rBtnClk = $RBIGNORE;"
                               "_Interaction_.keyPress = $KPIGNORE; _Interaction_.exitKeys = $EKESC | $EKHOTKEY;"
                               "_Interaction_.lBtnClk = 2.5; _Interaction_.keyPress = '1';"
                               "[_Interaction_.lBtnClk, _Interaction_.rBtnClk, _Interaction_.keyPress,"
                               " _Interaction_.exitKeys].join(' ');"));
    EXPECT_EQ("", Steps());

    EXPECT_EQ("true false true", Run("_Interaction_.bDisableAltTab = true; _Interaction_.bDisableScr = 1;"
                                     "_Interaction_.bDisableCursor = 'x'; _Interaction_.bDisableCursor = '';"
                                     "[_Interaction_.bDisableAltTab, _Interaction_.bDisableCursor,"
                                     " _Interaction_.bDisableScr].join(' ');"));
    // Every write passes on the whole flag set, not just its own bit: 1, then 1 + 0x100 = 257,
    // then + 0x10 = 273, and 257 again once the cursor flag is cleared.
    EXPECT_EQ("kiosk 1; kiosk 257; kiosk 273; kiosk 257", Steps());
}

TEST_F(SettingsObjects, HotKeyTextGoesThroughTheParserAndTheFormatter)
{
    EXPECT_EQ("None", Run("_Interaction_.hotKey;"));
    // Case and order of the input do not matter; the formatter writes CTRL before SHIFT. F5 is key
    // 0x74, or 116, and the modifiers are 1 for SHIFT plus 2 for CTRL.
    EXPECT_EQ("CTRL+SHIFT+key116", Run("_Interaction_.hotKey = 'shift+Ctrl+f5'; _Interaction_.hotKey;"));
    EXPECT_EQ(0x74, s.hotKeyCode);
    EXPECT_EQ(0x03, s.hotKeyModifiers);
    // Home is an extended key, and the parser's result has to keep that for the name to come out
    // as "ext36". The number 5 is ignored.
    EXPECT_EQ("ALT+ext36", Run("_Interaction_.hotKey = 'alt+home'; _Interaction_.hotKey = 5; _Interaction_.hotKey;"));
    EXPECT_EQ("", Steps());  // stored only
    // Only the low bytes count.
    s.hotKeyCode = 0x141;
    s.hotKeyModifiers = 0x102;
    // 0x141 is cut to 0x41, or 65, and 0x102 to 0x02, which is CTRL alone.
    EXPECT_EQ("CTRL+key65", Run("_Interaction_.hotKey;"));
}

TEST_F(SettingsObjects, BehaviourFlagsMenuEntriesAndTheTrayIcon)
{
    // The second write keeps the bit of the first, so 0x100 and 0x10 read back as 0x110, or 272.
    EXPECT_EQ("272", Run("_Behaviour_.extendContextMenu = 0x100; _Behaviour_.extendContextMenu = 0x10;"
                         "_Behaviour_.extendContextMenu;"));
    EXPECT_EQ("menu; menu", Steps());
    EXPECT_EQ("272", Run("_Behaviour_.extendContextMenu = 0x2 | 0x20000; _Behaviour_.extendContextMenu = 1.0;"
                         "_Behaviour_.extendContextMenu;"));  // bits outside the entries are dropped
    EXPECT_EQ(0x110u, s.contextMenu);

    EXPECT_EQ("false true", Run("_Behaviour_.bAllowExtendContextMenu = false;"
                                "var off = _Behaviour_.bAllowExtendContextMenu;"
                                "_Behaviour_.bAllowExtendContextMenu = true;"
                                "off + ' ' + _Behaviour_.bAllowExtendContextMenu;"));
    // Forbidding the extra entries leaves their stored bits alone, so allowing them again brings
    // back the same choice.
    EXPECT_EQ(0x110u, s.contextMenu);
    EXPECT_EQ("menu; menu", Steps());

    EXPECT_EQ("true true false", Run("_Behaviour_.bAutoPlay = 1; _Behaviour_.bAlwaysOnTop = true;"
                                     "_Behaviour_.bStartMinimized = null;"
                                     "[_Behaviour_.bAutoPlay, _Behaviour_.bAlwaysOnTop,"
                                     " _Behaviour_.bStartMinimized].join(' ');"));
    EXPECT_EQ("topmost; topmost", Steps());
    EXPECT_EQ(0x101u, s.behaviourFlags);

    // Showing the tray icon also chooses the program icon for the next start.
    EXPECT_EQ("true", Run("_Behaviour_.bShowInSystemTray = true; _Behaviour_.bShowInSystemTray;"));
    // The 0x101 from before gains 0x1000 for the tray icon and 0x2 for the program icon.
    EXPECT_EQ(0x1103u, s.behaviourFlags);
    EXPECT_EQ("false", Run("_Behaviour_.bShowInSystemTray = false; _Behaviour_.bShowInSystemTray;"));
    // Hiding takes away 0x1000 but leaves 0x2, so the icon choice outlasts the tray icon.
    EXPECT_EQ(0x103u, s.behaviourFlags);
    EXPECT_EQ("tray off", Steps());
}

}  // namespace
