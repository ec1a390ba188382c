/*
 * Checks the frame's rules that need no window: scale mode bits, colour order, aspect ratio while
 * resizing, where a scripted control path leads, and the window shape set from a script. The first
 * four take plain values, and the path rule gets its file check as a function, so no disk is
 * touched. The window shape test needs a script interpreter to build its arguments.
 */
#include <gtest/gtest.h>

#include <set>

#include "frame_rules.h"

namespace {

TEST(FrameRules, ScaleModeBits)
{
    const struct {
        uint32_t bits;
        // Exactly one known bit must be set: 3 combines the first two and is refused, as is 0.
        bool known;
        int mode;
    } cases[] = {{0x1, true, 0}, {0x2, true, 1}, {0x100, true, 2}, {0x10, true, 3}, {3, false, 0}, {0, false, 0}};
    for (const auto& c : cases) {
        // A marker that is none of the modes, to show that refused bits leave the output
        // untouched.
        int mode = -7;
        EXPECT_EQ(c.known, ScaleModeFromSettingsBits(c.bits, &mode)) << c.bits;
        EXPECT_EQ(c.known ? c.mode : -7, mode) << c.bits;
    }
}

TEST(FrameRules, ColorRefBecomesRedHigh)
{
    // COLORREF keeps blue in the high byte: 0x00C08020 is red 0x20, green 0x80 and blue 0xC0,
    // which gives 0x2080C0.
    EXPECT_EQ(0x2080C0u, ColorRefToFlashColor(0x00C08020));
    EXPECT_EQ(0xFF0000u, ColorRefToFlashColor(0x000000FF));
    EXPECT_EQ(0x0000FFu, ColorRefToFlashColor(0x00FF0000));
}

TEST(FrameRules, AspectRatioCorrection)
{
    // A 2:1 client inside a frame 8 wide and 30 high.
    const PixelRect before = {100, 100, 508, 330};
    // Bottom edge dragged: the width follows the client height.
    PixelRect r = KeepAspectRatio(before, {100, 100, 508, 430}, 400, 300, 2.0);
    EXPECT_EQ(100 + 8 + 600, r.right);
    EXPECT_EQ(430, r.bottom);
    // Side edge dragged: the height follows the client width.
    r = KeepAspectRatio(before, {100, 100, 608, 330}, 600, 200, 2.0);
    EXPECT_EQ(608, r.right);
    EXPECT_EQ(100 + 30 + 300, r.bottom);
    // Truncated to whole pixels.
    r = KeepAspectRatio(before, {100, 100, 608, 330}, 601, 200, 3.0);
    EXPECT_EQ(100 + 30 + 200, r.bottom);  // 601 / 3 = 200.33
}

TEST(FrameRules, ScriptedControlPath)
{
    std::set<std::string> files = {"P:\\app\\players\\flash.ocx", "C:\\flash.ocx"};
    auto exists = [&](const std::string& p) { return files.count(p) != 0; };
    EXPECT_EQ("C:\\flash.ocx", ScriptedControlPath("C:\\flash.ocx", "P:\\app\\", exists));
    EXPECT_EQ("", ScriptedControlPath("C:\\missing.ocx", "P:\\app\\", exists));
    // A path without a drive is taken below the program folder, with forward slashes turned round
    // and a leading one not doubled.
    EXPECT_EQ("P:\\app\\players\\flash.ocx", ScriptedControlPath("/players/flash.ocx", "P:\\app\\", exists));
    EXPECT_EQ("P:\\app\\players\\flash.ocx", ScriptedControlPath("players\\flash.ocx", "P:\\app\\", exists));
    EXPECT_EQ("", ScriptedControlPath("players/missing.ocx", "P:\\app\\", exists));
    EXPECT_EQ("", ScriptedControlPath("", "P:\\app\\", exists));
}

}  // namespace

#include "engine/vm/script_interp.h"
#include "objects/desktop/host_text.h"
#include "project_settings.h"

namespace {

TEST(FrameRules, SetWindowShapeFromScriptArguments)
{
    ScriptInterp* interp = interp_create(nullptr);
    ScriptVM* vm = interp->vm;
    ProjectSettings s;
    // Starts from a value other than 0, so the reset by a call without arguments shows.
    s.windowShape = 3;
    ScriptValue none[1] = {value_int(0)};
    SetWindowShapeSettings(vm, none, s);
    EXPECT_EQ(0u, s.windowShape);

    // The first slot holds the number of arguments and the values follow. A non-zero number counts
    // as on, so 7 gives shape 1.
    ScriptValue args[2] = {value_int(1), value_int(7)};
    SetWindowShapeSettings(vm, args, s);
    EXPECT_EQ(1u, s.windowShape);
    args[1] = value_bool(false);
    SetWindowShapeSettings(vm, args, s);
    EXPECT_EQ(0u, s.windowShape);

    // A text argument selects shape 2 and is kept as the mask file.
    host_text_from_ansi(vm, &args[1], "round");
    SetWindowShapeSettings(vm, args, s);
    EXPECT_EQ(2u, s.windowShape);
    EXPECT_EQ("round", s.maskFile);

    // Longer names are cut, not refused: of 300 characters 259 remain.
    host_text_from_ansi(vm, &args[1], std::string(300, 'm'));
    SetWindowShapeSettings(vm, args, s);
    EXPECT_EQ(259u, s.maskFile.size());
    interp_destroy(interp);
}

}  // namespace
