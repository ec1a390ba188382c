// The option pages' values: settings shown as control values and written
// back, the enabling rules, the anchor and swatch rules.
#include <gtest/gtest.h>

#include "option_pages.h"

namespace {

using Checks = std::map<int, bool>;

// Several fields mix a radio's value with independent bits: in borderStyle 0x1010 the 0x10 picks a
// border radio, while 0x1000 alone picks none. The tests below trace their expected control values
// back to these numbers, so a change here has to be followed there.
ProjectSettings Sample()
{
    ProjectSettings s;
    s.windowShape = 2;
    s.borderStyle = 0x10 | 0x1000;
    s.borderIcons = 0x1 | 0x100;
    s.scaleMode = 0x2;
    s.maskFile = "star";
    s.caption = "My player";
    s.windowSize = 3;
    s.width = 640;
    s.height = 480;
    s.pos = 9;
    s.x = 12;
    s.y = 34;
    s.bKeepRatio = 1;
    s.lBtnClk = 1;
    s.rBtnClk = 2;
    s.keyPress = 0x10 | 0x100;
    s.exitKeys = 0x11;
    s.kioskFlags = 0x101;
    s.hotKeyCode = 0x51;
    s.hotKeyModifiers = 0x06;
    s.contextMenu = 0x1001;
    s.behaviourFlags = 0x1002;
    s.soundHelpFlags = 0x1101;
    s.backgroundColor = 0x123456;
    s.helpFile = "help\\guide.chm";
    return s;
}

constexpr OptionPage kPages[] = {OptionPage::Appearance, OptionPage::SizeAndPosition, OptionPage::Interaction,
                                 OptionPage::Behaviour, OptionPage::Miscellaneous};

// Each page is tried alone first, saving into fresh settings and loading again. The control values
// are compared, not the settings, because one page fills in only its own share of the record.
TEST(OptionPages, EveryPageGivesBackWhatItShowed)
{
    const ProjectSettings sample = Sample();
    for (OptionPage page : kPages) {
        OptionControls controls;
        LoadOptionPage(page, sample, controls);
        ProjectSettings back;
        SaveOptionPage(page, controls, back);
        OptionControls again;
        LoadOptionPage(page, back, again);
        EXPECT_EQ(controls.checked, again.checked) << int(page);
        EXPECT_EQ(controls.text, again.text) << int(page);
        EXPECT_EQ(controls.number, again.number) << int(page);
    }
    // Now all pages save into one record, one after the other. A page that cleared a checked field
    // belonging to an earlier page would show up here, which the separate round trips above can't
    // reveal.
    ProjectSettings back;
    for (OptionPage page : kPages) {
        OptionControls controls;
        LoadOptionPage(page, sample, controls);
        SaveOptionPage(page, controls, back);
    }
    EXPECT_EQ(2u, back.windowShape);
    EXPECT_EQ(0x1010u, back.borderStyle);
    EXPECT_EQ(0x101u, back.borderIcons);
    EXPECT_EQ(0x2u, back.scaleMode);
    EXPECT_EQ("star", back.maskFile);
    EXPECT_EQ(640, back.width);
    EXPECT_EQ(480, back.height);
    EXPECT_EQ(9u, back.pos);
    EXPECT_EQ(0x110u, back.keyPress);
    EXPECT_EQ(0x51, back.hotKeyCode);
    EXPECT_EQ(0x06, back.hotKeyModifiers);
    EXPECT_EQ(0x1001u, back.contextMenu);
    EXPECT_EQ(0x1002u, back.behaviourFlags);
    EXPECT_EQ(0x1101u, back.soundHelpFlags);
    EXPECT_EQ(0x123456u, back.backgroundColor);
    EXPECT_EQ("help\\guide.chm", back.helpFile);
}

TEST(OptionPages, ControlsOfTheAppearancePage)
{
    OptionControls c;
    LoadOptionPage(OptionPage::Appearance, Sample(), c);
    // Comparing whole maps checks the ids as well: a missing or an additional box fails just like
    // a wrong state. Unselected radios must be present as false. Shape 2 is the third radio, 1042,
    // and scale mode 0x2 is 1108.
    EXPECT_EQ((Checks{{1040, false}, {1041, false}, {1042, true},              // shape
                      {1045, false}, {1046, true}, {1047, false},              // border
                      {1048, true}, {1107, false},                             // small caption, task bar
                      {1049, true}, {1050, false}, {1051, true}, {1052, false},  // icons
                      {1053, false}, {1054, false}, {1108, true}, {1034, false}}),
              c.checked);
    EXPECT_EQ("My player", c.text[1055]);
}

// When a setting matches none of a group's radios, loading must leave the whole group out of the
// map. Absent is different from false, which is why the ids are counted and not read: reading with
// [] would also add them.
TEST(OptionPages, ValuesAPageCannotShowLeaveTheirRadiosAlone)
{
    struct Case {
        OptionPage page;
        void (*set)(ProjectSettings&);
        std::vector<int> untouched;
    } cases[] = {
        {OptionPage::Appearance, [](ProjectSettings& s) { s.windowShape = 3; }, {1040, 1041, 1042}},
        {OptionPage::Appearance, [](ProjectSettings& s) { s.borderStyle = 0x1000; }, {1045, 1046, 1047}},
        {OptionPage::Appearance, [](ProjectSettings& s) { s.scaleMode = 0; }, {1053, 1054, 1108, 1034}},
        {OptionPage::SizeAndPosition, [](ProjectSettings& s) { s.windowSize = 7; }, {1056, 1057, 1058, 1059, 1060}},
        {OptionPage::Interaction, [](ProjectSettings& s) { s.lBtnClk = 5; }, {1071, 1072, 1073}},
        {OptionPage::Interaction, [](ProjectSettings& s) { s.keyPress = 0x100; }, {1077, 1010}},
    };
    for (const Case& test : cases) {
        // Settings and controls are both new for each case. An entry left from the case before
        // would make the count 1 and hide what this load did.
        ProjectSettings s = Sample();
        test.set(s);
        OptionControls c;
        LoadOptionPage(test.page, s, c);
        for (int id : test.untouched) EXPECT_EQ(0u, c.checked.count(id)) << id;
    }
    ProjectSettings far_anchor = Sample();
    // One past the anchor 10 that the saving test below uses; the list then gets no selection at
    // all.
    far_anchor.pos = 11;
    OptionControls c;
    LoadOptionPage(OptionPage::SizeAndPosition, far_anchor, c);
    EXPECT_EQ(0u, c.number.count(option_ids::kAnchorList));
}

// Saving with empty controls shows which bits a page owns: those drop to zero, and the bits no
// control stands for have to survive. The same record runs through several pages, so each save
// starts from what the one before left.
TEST(OptionPages, SavingClearsTheBlockFirst)
{
    ProjectSettings s = Sample();
    SaveOptionPage(OptionPage::Appearance, OptionControls(), s);
    EXPECT_EQ(0u, s.windowShape);
    EXPECT_EQ(0u, s.borderStyle);
    EXPECT_EQ(0u, s.borderIcons);
    EXPECT_EQ(0u, s.scaleMode);
    EXPECT_EQ("", s.caption);

    SaveOptionPage(OptionPage::Interaction, OptionControls(), s);
    EXPECT_EQ(0u, s.keyPress);
    EXPECT_EQ(0u, s.kioskFlags);
    EXPECT_EQ(0, s.hotKeyCode);

    // The context menu's lock has no box on any page: it stays.
    s.contextMenu = 0x2 | 0x100;
    // From 0x102 the page clears its own 0x100 and keeps 0x2.
    SaveOptionPage(OptionPage::Behaviour, OptionControls(), s);
    EXPECT_EQ(0x2u, s.contextMenu);
    EXPECT_EQ(0u, s.behaviourFlags);

    // Unchecking the background colour keeps the colour itself.
    s = Sample();
    // The controls are loaded first so that the other boxes keep their states. With only the
    // background box changed, 0x1101 becomes 0x1100: bit 0x1 goes and the rest comes back through
    // the controls.
    OptionControls misc;
    LoadOptionPage(OptionPage::Miscellaneous, s, misc);
    misc.checked[option_ids::kBackgroundCheck] = false;
    SaveOptionPage(OptionPage::Miscellaneous, misc, s);
    EXPECT_EQ(0x1100u, s.soundHelpFlags);
    EXPECT_EQ(0x123456u, s.backgroundColor);
}

// The edits hand over raw text, and saving turns it into numbers. Both the height and the
// percentage are filled in throughout, so the checked size radio alone decides which of them is
// stored.
TEST(OptionPages, NumbersAndTextsAsTheEditsHoldThem)
{
    ProjectSettings s;
    OptionControls c;
    c.checked[1060] = true;  // percentage of the desktop
    // Too large for the 16-bit width: 70000 - 65536 leaves 4464.
    c.text[option_ids::kWidthEdit] = "70000";
    c.text[option_ids::kHeightEdit] = "300";
    c.text[option_ids::kPercentEdit] = "75";
    // Digits are read up to the first other character, giving 12; the empty text below gives 0.
    c.text[option_ids::kXEdit] = "12px";
    c.text[option_ids::kYEdit] = "";
    c.number[option_ids::kAnchorList] = 10;
    SaveOptionPage(OptionPage::SizeAndPosition, c, s);
    EXPECT_EQ(4u, s.windowSize);
    EXPECT_EQ(uint16_t(70000), s.width);  // kept as 16 bits
    EXPECT_EQ(75, s.height);             // the percentage lives in the height
    EXPECT_EQ(12, s.x);
    EXPECT_EQ(0, s.y);
    EXPECT_EQ(10u, s.pos);

    // Radios are separate entries in the map, and nothing here unchecks one when another is
    // checked. The old one has to be cleared by hand, or two sizes would be selected. The height
    // then comes from its own edit, 300, not from the 75 percent.
    c.checked[1060] = false;
    c.checked[1059] = true;
    SaveOptionPage(OptionPage::SizeAndPosition, c, s);
    EXPECT_EQ(300, s.height);

    OptionControls long_caption;
    // Longer than the caption may be: of 300 characters 256 are kept.
    long_caption.text[1055] = std::string(300, 'c');
    SaveOptionPage(OptionPage::Appearance, long_caption, s);
    EXPECT_EQ(256u, s.caption.size());
}

// The rules read the control values, not the settings, so each settings change must be loaded into
// the controls before it has an effect. The results are lists, and their order is compared along
// with the states.
TEST(OptionPages, Enabling)
{
    using Enabled = std::vector<std::pair<int, bool>>;
    ProjectSettings s = Sample();
    OptionControls c;
    LoadOptionPage(OptionPage::SizeAndPosition, s, c);  // custom size, absolute position
    EXPECT_EQ((Enabled{{1061, true}, {1021, true}, {1062, true}, {1023, true}, {1063, false}, {1068, false},
                       {1065, true}, {1028, true}, {1027, true}, {1029, true}}),
              OptionPageEnabling(OptionPage::SizeAndPosition, c));
    // Anchor 4 is the screen's centre, so there is no position to type in, and size mode 1 takes
    // no typed width, height or percentage.
    s.windowSize = 1;
    s.pos = 4;
    LoadOptionPage(OptionPage::SizeAndPosition, s, c);
    for (const auto& entry : OptionPageEnabling(OptionPage::SizeAndPosition, c)) EXPECT_FALSE(entry.second);

    // The controls now collect the values of several pages in one object. Each enabling call is
    // told which page's rules to apply.
    LoadOptionPage(OptionPage::Appearance, s, c);
    EXPECT_EQ((Enabled{{1043, true}, {1044, true}}), OptionPageEnabling(OptionPage::Appearance, c));
    // Only bit 0x1 is left of the sound and help flags, which turns both dependent controls of
    // that page off; 0x1000 in the behaviour flags turns 1112 on.
    s.soundHelpFlags = 0x1;
    s.behaviourFlags = 0x1000;
    LoadOptionPage(OptionPage::Miscellaneous, s, c);
    LoadOptionPage(OptionPage::Behaviour, s, c);
    EXPECT_EQ((Enabled{{1020, false}, {1090, false}}), OptionPageEnabling(OptionPage::Miscellaneous, c));
    EXPECT_EQ((Enabled{{1112, true}}), OptionPageEnabling(OptionPage::Behaviour, c));
}

TEST(OptionPages, AnchorsPreviewAndSwatch)
{
    EXPECT_STREQ("Screen Center", AnchorName(4));
    EXPECT_STREQ("Custom: Relative about screen", AnchorName(10));
    EXPECT_FALSE(AnchorViewFor(8).positionEnabled);
    // Anchors 8, 9 and 10 mark the borders: 8 takes no typed position, 9 takes one up to 65535,
    // the most 16 bits hold, and 10 takes percentages up to 100.
    EXPECT_TRUE(AnchorViewFor(9).positionEnabled);
    EXPECT_FALSE(AnchorViewFor(9).percent);
    EXPECT_EQ(65535, AnchorViewFor(9).rangeMax);
    EXPECT_TRUE(AnchorViewFor(10).percent);
    EXPECT_EQ(100, AnchorViewFor(10).rangeMax);
    // 100 is still a valid percentage and stays as it is, while 150 comes back as 50.
    EXPECT_EQ(50, PercentPosition(150));
    EXPECT_EQ(100, PercentPosition(100));

    EXPECT_STREQ("800x600", PreviewResolutionName(kPreviewStart));
    EXPECT_STREQ("1280x1024", PreviewResolutionName(7));

    EXPECT_EQ("0x00FF00", SwatchText(0x00FF00));
    // Each colour channel is decided alone: below 127 it becomes FF, otherwise 00. So 00 FF 00
    // turns into FF 00 FF, and in 7F 7E 7F only the middle channel, 126, is low enough to become
    // FF.
    EXPECT_EQ(0xFF00FFu, SwatchTextColor(0x00FF00));
    EXPECT_EQ(0x00FF00u, SwatchTextColor(0x7F7E7F));  // 127 is not below 127

    // The extension is compared without regard to case.
    EXPECT_EQ(HelpFileKind::HtmlHelp, HelpFileKindOf("guide.CHM"));
    EXPECT_EQ(HelpFileKind::WinHelp, HelpFileKindOf("C:\\x\\guide.Hlp"));
    EXPECT_EQ(HelpFileKind::None, HelpFileKindOf("guide.txt"));
    // A name that is only the letters, with no dot before them, has no extension.
    EXPECT_EQ(HelpFileKind::None, HelpFileKindOf("chm"));
}

}  // namespace
