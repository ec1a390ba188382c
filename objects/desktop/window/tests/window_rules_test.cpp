// The Window object's portable rules: edge writes, move, states, fly paths
// and the record table.
#include <gtest/gtest.h>

#include "objects/desktop/window/window_record.h"
#include "objects/desktop/window/window_rules.h"

namespace {

// Checks the window rules and the record table as plain values, with no real window involved. The
// rule tests feed rectangles, style bits, state names and fly arguments through the functions that
// the Window class uses before it calls the system. The table test inserts stack records, looks
// them up by handle and by record, and takes them out again, because the entries link to records
// they do not own.
TEST(WindowRules, EdgeWritesMoveOneEdgeOnly)
{
    const WindowRect r{50, 10, 250, 110};
    // A left write keeps the right edge, so the window shrinks from 200 to 150 wide instead of
    // moving.
    EXPECT_EQ(WindowRectWithEdge(r, WindowEdge::Left, 100), (WindowRect{100, 10, 250, 110}));  // 150 wide
    EXPECT_EQ(WindowRectWithEdge(r, WindowEdge::Top, 60), (WindowRect{50, 60, 250, 110}));
    // A width is added to the left edge: 50 + 100 puts the right edge at 150.
    EXPECT_EQ(WindowRectWithEdge(r, WindowEdge::Width, 100), (WindowRect{50, 10, 150, 110}));
    EXPECT_EQ(WindowRectWithEdge(r, WindowEdge::Height, 20), (WindowRect{50, 10, 250, 30}));
}

TEST(WindowRules, MoveReplacesTheEdgesGiven)
{
    const WindowRect r{1, 2, 3, 4};
    EXPECT_EQ(WindowRectForMove(r, {}), r);
    // An edge left out keeps its old value, so only left and right change here.
    EXPECT_EQ(WindowRectForMove(r, {10, std::nullopt, 30, std::nullopt}), (WindowRect{10, 2, 30, 4}));
    EXPECT_EQ(WindowRectForMove(r, {5, 6, 7, 8}), (WindowRect{5, 6, 7, 8}));
}

TEST(WindowRules, StylesAndStates)
{
    // 0xF0 without the bits of 0x30 is 0xC0, and adding 0x01 gives 0xC1.
    EXPECT_EQ(WindowStyleModified(0xF0, 0x30, 0x01), 0xC1u);
    EXPECT_EQ(WindowStyleModified(0xF0, 0, 0), 0xF0u);
    const struct {
        const char16_t* text;
        // The ShowWindow command for the text; 0 means no known state. Case is ignored, but the
        // whole word must match.
        int command;
    } cases[] = {{u"normal", 1}, {u"MaXiMiZeD", 3}, {u"minimized", 6}, {u"MINIMIZED", 6},
                 {u"maximize", 0}, {u"maximizedx", 0}, {u"", 0}, {u"hidden", 0}};
    for (const auto& c : cases) EXPECT_EQ(WindowStateCommand(c.text), c.command) << std::string(c.text, c.text + 3);
    // A window reported as both minimized and maximized counts as minimized.
    EXPECT_STREQ(WindowStateText(true, true), "minimized");
    EXPECT_STREQ(WindowStateText(false, true), "maximized");
    EXPECT_STREQ(WindowStateText(false, false), "normal");
}

TEST(WindowRules, FlyArgumentsTakeTheirLimits)
{
    FlyRequest plain = FlyRequestFrom(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(plain.corner, 0);
    EXPECT_EQ(plain.mode, 0);
    EXPECT_TRUE(plain.inwards);
    EXPECT_EQ(plain.delay, 10);
    // A delay below zero falls back to 10, while too large a corner or mode takes the highest
    // value.
    FlyRequest wild = FlyRequestFrom(7, 9, false, -5);
    EXPECT_EQ(wild.corner, 3);
    EXPECT_EQ(wild.mode, 2);
    EXPECT_FALSE(wild.inwards);
    EXPECT_EQ(wild.delay, 10);
    // A negative corner also ends at 3, not at 0.
    EXPECT_EQ(FlyRequestFrom(-1, -1, true, 0).corner, 3);
    EXPECT_EQ(FlyRequestFrom(2, 1, true, 0).delay, 0);
}

TEST(WindowRules, FlyPathsOfEveryCornerAndMode)
{
    // Work area L, T, R, B = 10, 20, 1000, 700; window 100 x 50.
    const WindowRect work{10, 20, 1000, 700};
    const int W = 100, H = 50, L = 10, T = 20, R = 1000, B = 700;
    // Indexed by corner, then mode: corners run bottom right, top right, top left, bottom left,
    // and modes run sideways, vertical, diagonal. Corner 0 with mode 0 slides from (1000, 650) to
    // (900, 650).
    const FlyPath expected[4][3] = {
        {{R, B - H, R - W, B - H}, {R - W, B, R - W, B - H}, {R, B, R - W, B - H}},
        {{R, T, R - W, T}, {R - W, T - H, R - W, T}, {R, T - H, R - W, T}},
        {{L - W, T, L, T}, {L, T - H, L, T}, {L - W, T - H, L, T}},
        {{L - W, B - H, L, B - H}, {L, B, L, B - H}, {L - W, B, L, B - H}},
    };
    for (int corner = 0; corner < 4; ++corner) {
        for (int mode = 0; mode < 3; ++mode) {
            FlyRequest in = FlyRequestFrom(corner, mode, true, 10);
            FlyPath p = FlyPathFor(in, W, H, work), e = expected[corner][mode];
            EXPECT_EQ((WindowRect{p.x0, p.y0, p.x1, p.y1}), (WindowRect{e.x0, e.y0, e.x1, e.y1}))
                << "corner " << corner << " mode " << mode;
            // Flying out takes the same path with its two ends exchanged.
            FlyRequest out = FlyRequestFrom(corner, mode, false, 10);
            FlyPath back = FlyPathFor(out, W, H, work);
            EXPECT_EQ((WindowRect{back.x0, back.y0, back.x1, back.y1}), (WindowRect{e.x1, e.y1, e.x0, e.y0}));
        }
    }
}

TEST(WindowTable, ChainsByHandleNewestFirst)
{
    WindowTable table;
    WindowRecord a{}, b{}, c{};
    a.window = 5;
    b.window = 22;  // the same chain as 5
    c.window = 6;
    table.Insert(&a);
    table.Insert(&b);
    WindowTableEntry* ce = table.Insert(&c);
    EXPECT_EQ(table.ChainHead(5)->record, &b);
    EXPECT_EQ(table.ChainHead(5)->next->record, &a);
    EXPECT_EQ(table.Find(5)->record, &a);
    EXPECT_EQ(table.Find(22)->record, &b);
    // Insert starts the count at 1; Window_Wrap sets it back to 0 until its value is bound.
    EXPECT_EQ(ce->count, 1u);
    EXPECT_EQ(table.Find(7), nullptr);

    // A destroyed window's record is found only by itself: a later window
    // with the same handle gets a record of its own.
    a.destroyed = true;
    EXPECT_EQ(table.Find(5), nullptr);
    WindowRecord again{};
    again.window = 5;
    table.Insert(&again);
    EXPECT_EQ(table.Find(5)->record, &again);
    // The lookup by record still reaches the destroyed one, which Window_delete needs to free it.
    EXPECT_EQ(table.FindRecord(&a)->record, &a);

    table.Remove(table.FindRecord(&b));
    EXPECT_EQ(table.Find(22), nullptr);
    size_t entries = 0;
    table.ForEach([&](WindowTableEntry&) { ++entries; });
    // Left are a, again and c: the destroyed record stays in the table until it is removed.
    EXPECT_EQ(entries, 3u);
    table.Remove(table.FindRecord(&a));
    table.Remove(table.FindRecord(&again));
    table.Remove(ce);
}

}  // namespace
