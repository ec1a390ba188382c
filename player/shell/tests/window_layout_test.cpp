#include <gtest/gtest.h>

#include "window_layout.h"

namespace {

TEST(WindowStyles, BorderStylesAndIcons)
{
    const uint32_t kAllIcons = 0x1111;
    WindowStyleChange none = ComputeWindowStyleBits(0x1, kAllIcons);
    EXPECT_EQ(0x80000000u | 0x00020000u | 0x00080000u, none.add);  // popup, minimize box, system menu only
    EXPECT_EQ(0x80CF0000u, none.remove);
    EXPECT_EQ(0x000406A0u, none.exRemove);  // the client edge goes too
    EXPECT_EQ(0x40000u, none.exAdd);        // no help button, an app window

    // A small caption with border none: no tool window.
    EXPECT_EQ(0x40000u, ComputeWindowStyleBits(0x1001, 0).exAdd);
    EXPECT_EQ(0x40080u, ComputeWindowStyleBits(0x1010, 0).exAdd);
    EXPECT_EQ(0x00C00000u, ComputeWindowStyleBits(0x10, 0).add);
    EXPECT_EQ(0x00C40000u | 0x00010000u, ComputeWindowStyleBits(0x100, 0x1).add);
    EXPECT_EQ(0x400u, ComputeWindowStyleBits(0x10100, 0x1000).exAdd);  // help button, not an app window
}

TEST(WindowPlacement, SizeModesAndAnchors)
{
    WindowPlacementInput in;
    in.screenWidth = 1024;
    in.screenHeight = 768;
    in.current = {10, 20, 310, 220};

    in.sizeMode = 4;  // percent of the screen, from the height field
    in.height = 50;
    in.anchor = 4;
    WindowPlacement p = ComputeWindowPlacement(in);
    EXPECT_EQ(256, p.rect.left);
    EXPECT_EQ(192, p.rect.top);
    EXPECT_EQ(256 + 512, p.rect.right);
    EXPECT_EQ(192 + 384, p.rect.bottom);
    EXPECT_EQ(PlacementAction::MoveAndShow, p.action);

    in.sizeMode = 3;  // fixed size wider than the screen, right-aligned
    in.width = 1200;
    in.height = 300;
    in.anchor = 2;
    p = ComputeWindowPlacement(in);
    EXPECT_EQ(-176, p.rect.left);

    in.sizeMode = 0;  // the movie's stage plus the frame
    in.stageWidth = 550;
    in.stageHeight = 400;
    in.frameWidth = 8;
    in.frameHeight = 30;
    in.anchor = 9;
    in.x = 5;
    in.y = 6;
    p = ComputeWindowPlacement(in);
    EXPECT_EQ(5, p.rect.left);
    EXPECT_EQ(6 + 430, p.rect.bottom);
    EXPECT_EQ(5 + 558, p.rect.right);

    in.stageWidth = 0;  // no movie: the current size
    in.anchor = 10;
    in.x = 50;
    in.y = 25;
    p = ComputeWindowPlacement(in);
    EXPECT_EQ(512, p.rect.left);
    EXPECT_EQ(192, p.rect.top);
    EXPECT_EQ(512 + 300, p.rect.right);

    in.anchor = 11;  // beyond the table: the rectangle stays
    p = ComputeWindowPlacement(in);
    EXPECT_EQ(10, p.rect.left);
    EXPECT_EQ(310, p.rect.right);

    in.sizeMode = 1;
    EXPECT_EQ(PlacementAction::FullScreen, ComputeWindowPlacement(in).action);
    EXPECT_EQ(1024, ComputeWindowPlacement(in).rect.right);
    in.sizeMode = 2;
    EXPECT_EQ(PlacementAction::MoveMaximized, ComputeWindowPlacement(in).action);
    in.sizeMode = 7;
    EXPECT_EQ(PlacementAction::ShowOnly, ComputeWindowPlacement(in).action);
}

}  // namespace
