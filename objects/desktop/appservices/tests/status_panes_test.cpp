// The status bar's pane rules: ids of indicator and plain panes, the panes
// init makes, their layout and pane 0's progress bar.
#include <gtest/gtest.h>

#include "objects/desktop/appservices/status_panes.h"

namespace {

TEST(StatusPanes, IdsFollowTheIndicatorTextsInTheirLetterCase)
{
    // Covers the three ways to an id: pane 0 ignores its text, an exact indicator text gives its
    // fixed id in whatever pane it stands, and other texts count from 46936, so "caps" in pane 2
    // gives 46938.
    const struct {
        size_t index;
        const char* text;
        uint32_t id;
    } cases[] = {
        {0, "CAPS", 46936}, {1, "EXT", 0xE700}, {1, "CAPS", 0xE701}, {2, "NUM", 0xE702}, {3, "SCRL", 0xE703},
        {1, "OVR", 0xE704}, {1, "REC", 0xE705}, {4, "KANA", 0xE706}, {2, "caps", 46938}, {2, "Page", 46938},
        {5, "", 46941},
    };
    for (const auto& c : cases) EXPECT_EQ(c.id, StatusPaneId(c.index, c.text)) << c.index << " " << c.text;
}

TEST(StatusPanes, InitMakesReadyThenOnePanePerTextAllBorderless)
{
    // At 7 per character plus 8, "CAPS" is 36 wide and "Ready" 43.
    std::vector<StatusPane> panes =
        MakeStatusPanes({"CAPS", "Page"}, [](const std::string& text) { return int(text.size()) * 7; });
    ASSERT_EQ(3u, panes.size());
    EXPECT_EQ("Ready", panes[0].text);
    EXPECT_EQ(46936u, panes[0].id);
    EXPECT_EQ(kPaneStretch | kPaneNoBorders, panes[0].style);
    EXPECT_EQ(5 * 7 + 8, panes[0].width);
    EXPECT_EQ(0xE701u, panes[1].id);
    EXPECT_EQ(4 * 7 + 8, panes[1].width);
    EXPECT_EQ(kPaneNoBorders, panes[1].style);
    EXPECT_EQ(46938u, panes[2].id);
    EXPECT_EQ("Page", panes[2].text);
}

TEST(StatusPanes, PaneZeroStretchesOverWhatTheOthersAndTheGripLeave)
{
    // Each pane measures 42 + 8 = 50, so the two fixed ones take 100.
    std::vector<StatusPane> panes = MakeStatusPanes({"a", "b"}, [](const std::string&) { return 42; });
    // Pane 0 gets 400 - 17 - 100 = 283, and the edges are 283, 333 and 383.
    EXPECT_EQ((std::vector<int>{400 - 17 - 100, 400 - 17 - 50, 400 - 17}), StatusPaneRightEdges(panes, 400, 17));
    // Too narrow a bar: pane 0 keeps its own width and the others move right.
    EXPECT_EQ((std::vector<int>{50, 100, 150}), StatusPaneRightEdges(panes, 60, 17));
}

TEST(StatusPanes, ProgressFillsItsShareOfPaneZeroOnlyFromZeroToHundred)
{
    // A width of 201 leaves 200 to fill, two per percent. No room gives 0, which differs from the
    // -1 for no bar.
    const struct {
        int progress, width, fill;
    } cases[] = {{0, 201, 0}, {50, 201, 100}, {100, 201, 200}, {101, 201, -1}, {-1, 201, -1}, {50, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.fill, ProgressBarWidth(c.progress, c.width)) << c.progress;
}

}  // namespace
