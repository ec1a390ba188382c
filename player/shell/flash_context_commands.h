// The commands of the Flash Player context menu (the control's own menu,
// which the player also puts into the system menu and the tray menu) and the
// state of that menu's items. The control is reached through a small
// interface so that the rules run without a control.
#pragma once

#include <string>

enum FlashContextCommand : int {
    kCmdRewind = 20025,
    kCmdZoomOut = 20030,
    kCmdShowAll = 20034,
    kCmdQualityLow = 20035,
    kCmdQualityMedium = 20036,
    kCmdQualityHigh = 20037,
    kCmdPlay = 20039,
    kCmdForward = 20040,
    kCmdBack = 20041,
    kCmdZoomIn = 20042,
    kCmdLoop = 20043,
    kCmdFullSize = 20046,  // "100%"
};

// True for the ids above (the ones the player itself carries out).
bool IsFlashContextCommand(int id);

// The control as the context commands see it; failed calls are ignored, so
// the getters answer the control's default on failure.
class FlashCommandTarget {
public:
    virtual ~FlashCommandTarget() = default;
    virtual bool GetPlaying() = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    virtual void Rewind() = 0;
    virtual void Zoom(int factor) = 0;
    virtual int GetScaleMode() = 0;
    virtual void SetScaleMode(int mode) = 0;
    virtual bool GetLoop() = 0;
    virtual void SetLoop(bool loop) = 0;
    virtual std::u16string GetQuality2() = 0;
    virtual void SetQuality2(const std::u16string& quality) = 0;
    virtual std::u16string GetMovie() = 0;
};

// Carries out one context command; false for ids that are not ours (they go
// on to the control). zoom_step is the process-wide zoom step.
bool RunFlashContextCommand(int id, FlashCommandTarget& control, int& zoom_step);

// What the context menu shows. Tri-state checks: -1 leaves the item alone.
struct ControlMenuState {
    bool zoomOutEnabled = false;
    int showAllChecked = -1;
    int fullSizeChecked = -1;
    bool lowChecked = false, mediumChecked = false, highChecked = false;
    bool playChecked = false;
    bool loopChecked = false;
};

ControlMenuState ComputeControlMenuState(FlashCommandTarget& control, int zoom_step);
