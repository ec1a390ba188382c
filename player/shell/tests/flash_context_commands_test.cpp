/*
 * Runs the context menu's command ids against a recording control and compares the calls that come
 * out. The recorder's setters only log: they leave the fields its getters return untouched, so a
 * test sets the control's state by hand and a repeated command sees the same state again. The zoom
 * step is not kept in the control but in an int the caller passes by reference from one command to
 * the next. The menu state is computed from the same getters together with that step.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash_context_commands.h"

namespace {

// A control that records the calls that change it.
class RecordingControl : public FlashCommandTarget {
public:
    // The command table below relies on these defaults: a playing control turns Play into Stop, a
    // looping one turns Loop into false, and High makes the High command a no-op.
    bool playing = true, loop = true;
    int scale_mode = 0;
    std::u16string quality = u"High", movie = u"movie.swf";
    std::vector<std::string> calls;

    bool GetPlaying() override { return playing; }
    void Play() override { calls.push_back("Play"); }
    void Stop() override { calls.push_back("Stop"); }
    void Back() override { calls.push_back("Back"); }
    void Forward() override { calls.push_back("Forward"); }
    void Rewind() override { calls.push_back("Rewind"); }
    void Zoom(int factor) override { calls.push_back("Zoom(" + std::to_string(factor) + ")"); }
    int GetScaleMode() override { return scale_mode; }
    void SetScaleMode(int mode) override { calls.push_back("ScaleMode=" + std::to_string(mode)); }
    bool GetLoop() override { return loop; }
    void SetLoop(bool on) override { calls.push_back(on ? "Loop=true" : "Loop=false"); }
    std::u16string GetQuality2() override { return quality; }
    void SetQuality2(const std::u16string& q) override
    {
        calls.push_back("Quality2=" + std::string(q.begin(), q.end()));
    }
    std::u16string GetMovie() override { return movie; }
};

// The calls are the complete expected log, in order. An empty list means that the command is
// accepted but changes nothing.
struct CommandCase {
    const char* what;
    int id;
    std::vector<std::string> calls;
};

TEST(FlashContextCommands, EachCommandMakesItsCall)
{
    const CommandCase cases[] = {
        {"Rewind", kCmdRewind, {"Rewind"}},
        {"Show All", kCmdShowAll, {"ScaleMode=0"}},
        {"100%", kCmdFullSize, {"ScaleMode=3"}},
        {"Low differs from High", kCmdQualityLow, {"Quality2=Low"}},
        {"Medium differs from High", kCmdQualityMedium, {"Quality2=Medium"}},
        {"High is already set: no call", kCmdQualityHigh, {}},
        {"Play while playing stops", kCmdPlay, {"Stop"}},
        {"Forward", kCmdForward, {"Forward"}},
        {"Back", kCmdBack, {"Back"}},
        {"Loop toggles", kCmdLoop, {"Loop=false"}},
    };
    for (const CommandCase& c : cases) {
        // A fresh control and step for each case keep one command's log out of the next
        // comparison.
        RecordingControl control;
        int zoom = 0;
        // The result tells whether the id is a context command, not whether a call was made: High
        // returns true with an empty log.
        EXPECT_TRUE(RunFlashContextCommand(c.id, control, zoom)) << c.what;
        EXPECT_EQ(c.calls, control.calls) << c.what;
        EXPECT_EQ(0, zoom) << c.what;
    }
}

TEST(FlashContextCommands, PlayWhileStoppedPlaysAndQualityCompareIsExact)
{
    RecordingControl control;
    control.playing = false;
    control.quality = u"medium";  // not the same text as "Medium"
    int zoom = 0;
    RunFlashContextCommand(kCmdPlay, control, zoom);
    RunFlashContextCommand(kCmdQualityMedium, control, zoom);
    EXPECT_EQ((std::vector<std::string>{"Play", "Quality2=Medium"}), control.calls);
}

TEST(FlashContextCommands, ZoomStepIsPassedItself)
{
    RecordingControl control;
    int zoom = 0;
    RunFlashContextCommand(kCmdZoomIn, control, zoom);
    RunFlashContextCommand(kCmdZoomIn, control, zoom);
    RunFlashContextCommand(kCmdZoomOut, control, zoom);
    // The step goes 0 to 1, 1 to 2 and back to 1, and the new step itself is the argument, not a
    // percentage.
    EXPECT_EQ((std::vector<std::string>{"Zoom(1)", "Zoom(2)", "Zoom(1)"}), control.calls);
    EXPECT_EQ(1, zoom);
}

TEST(FlashContextCommands, OtherIdsAreNotOurs)
{
    RecordingControl control;
    int zoom = 0;
    // Both functions must turn down the same ids, and a refused id must leave the control
    // untouched.
    for (int id : {20044, 20026, 32777, 0}) {
        EXPECT_FALSE(RunFlashContextCommand(id, control, zoom)) << id;
        EXPECT_FALSE(IsFlashContextCommand(id)) << id;
    }
    EXPECT_TRUE(control.calls.empty());
}

TEST(FlashContextCommands, MenuStateFollowsTheControl)
{
    RecordingControl control;
    ControlMenuState s = ComputeControlMenuState(control, 0);
    EXPECT_FALSE(s.zoomOutEnabled);  // greyed before any zoom in
    // The two scale marks are ints because they have three values: 1 checked, 0 unchecked and -1
    // leave as it is.
    EXPECT_EQ(1, s.showAllChecked);
    EXPECT_EQ(0, s.fullSizeChecked);
    EXPECT_TRUE(s.highChecked);
    EXPECT_FALSE(s.lowChecked || s.mediumChecked);
    EXPECT_TRUE(s.playChecked);
    EXPECT_TRUE(s.loopChecked);

    control.scale_mode = 3;
    control.movie.clear();  // playing without a movie shows Play unchecked
    // A quality outside the three menu entries checks none of them.
    control.quality = u"Best";
    control.loop = false;
    s = ComputeControlMenuState(control, 2);
    EXPECT_TRUE(s.zoomOutEnabled);
    EXPECT_EQ(0, s.showAllChecked);
    EXPECT_EQ(1, s.fullSizeChecked);
    EXPECT_FALSE(s.lowChecked || s.mediumChecked || s.highChecked);
    EXPECT_FALSE(s.playChecked);
    EXPECT_FALSE(s.loopChecked);

    control.scale_mode = 2;  // exact fit leaves both marks alone
    // A step of -1 still enables zooming out: only a step of exactly 0 greys it.
    s = ComputeControlMenuState(control, -1);
    EXPECT_EQ(-1, s.showAllChecked);
    EXPECT_EQ(-1, s.fullSizeChecked);
    EXPECT_TRUE(s.zoomOutEnabled);
}

}  // namespace
