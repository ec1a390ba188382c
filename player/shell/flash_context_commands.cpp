/*
 * Turns menu command ids into calls on the control, and reads the control back into the check
 * marks and enabled state of the menu. RunFlashContextCommand changes the caller's zoom step and
 * ComputeControlMenuState reads it, so both must be given the same counter. IsFlashContextCommand
 * repeats the ids of the run switch, so a new command belongs in both.
 */
#include "flash_context_commands.h"

namespace {

// Used both to set and to compare the quality, by exact text; any other quality leaves all three
// items unchecked.
const std::u16string kLow = u"Low", kMedium = u"Medium", kHigh = u"High";

void SetQualityIfDifferent(FlashCommandTarget& control, const std::u16string& quality)
{
    if (control.GetQuality2() != quality) control.SetQuality2(quality);
}

}  // namespace

bool IsFlashContextCommand(int id)
{
    switch (id) {
    case kCmdRewind: case kCmdZoomOut: case kCmdShowAll: case kCmdQualityLow: case kCmdQualityMedium:
    case kCmdQualityHigh: case kCmdPlay: case kCmdForward: case kCmdBack: case kCmdZoomIn: case kCmdLoop:
    case kCmdFullSize:
        return true;
    default:
        return false;
    }
}

bool RunFlashContextCommand(int id, FlashCommandTarget& control, int& zoom_step)
{
    switch (id) {
    case kCmdRewind: control.Rewind(); break;
    // The step changes before it is passed on: from 0, zooming in sends 1 and zooming out again
    // sends 0.
    case kCmdZoomOut: control.Zoom(--zoom_step); break;
    case kCmdZoomIn: control.Zoom(++zoom_step); break;
    case kCmdShowAll: control.SetScaleMode(0); break;
    case kCmdFullSize: control.SetScaleMode(3); break;
    case kCmdQualityLow: SetQualityIfDifferent(control, kLow); break;
    case kCmdQualityMedium: SetQualityIfDifferent(control, kMedium); break;
    case kCmdQualityHigh: SetQualityIfDifferent(control, kHigh); break;
    case kCmdPlay:
        if (control.GetPlaying())
            control.Stop();
        else
            control.Play();
        break;
    case kCmdForward: control.Forward(); break;
    case kCmdBack: control.Back(); break;
    case kCmdLoop: control.SetLoop(!control.GetLoop()); break;
    default: return false;
    }
    return true;
}

ControlMenuState ComputeControlMenuState(FlashCommandTarget& control, int zoom_step)
{
    ControlMenuState state;
    state.zoomOutEnabled = zoom_step != 0;
    int mode = control.GetScaleMode();
    // Any other scale mode leaves both checks at -1, so those menu items stay as they are.
    if (mode == 0) {
        state.showAllChecked = 1;
        state.fullSizeChecked = 0;
    } else if (mode == 3) {
        state.showAllChecked = 0;
        state.fullSizeChecked = 1;
    }
    std::u16string quality = control.GetQuality2();
    state.lowChecked = quality == kLow;
    state.mediumChecked = quality == kMedium;
    state.highChecked = quality == kHigh;
    state.playChecked = control.GetPlaying() && !control.GetMovie().empty();
    state.loopChecked = control.GetLoop();
    return state;
}
