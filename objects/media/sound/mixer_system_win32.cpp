// The Windows mixer: device 0, opened with change notices to the main window.
#include <windows.h>
#include <mmsystem.h>

#include "objects/desktop/main_window_win32.h"
#include "objects/media/sound/mixer_system.h"

namespace {

// Carries out the mixer interface with the Windows multimedia mixer functions, passing the HMIXER
// around as a plain integer so that callers need no Windows types. Line queries fill in the fields
// they search by and share line_info; value and list calls share the block that describe builds.
// The handle from open is needed by the other calls, except device_count, until close. Where a
// result is checked, an error code becomes false, 0 or an empty string and its reason is dropped.
HMIXEROBJ object_of(uintptr_t mixer) { return (HMIXEROBJ)mixer; }

// The same structure carries the question and the answer: the caller sets the fields that `how`
// searches by, and the system fills in the rest. On failure `out` keeps its old contents.
bool line_info(uintptr_t mixer, MIXERLINEA* line, DWORD how, MixerLine* out)
{
    // The system checks the size to know which structure it was given, and refuses the call when
    // it is not set.
    line->cbStruct = sizeof *line;
    if (mixerGetLineInfoA(object_of(mixer), line, MIXER_OBJECTF_HMIXER | how) != MMSYSERR_NOERROR) return false;
    out->destination = line->dwDestination;
    out->line_id = line->dwLineID;
    out->component_type = line->dwComponentType;
    out->channels = line->cChannels;
    out->connections = line->cConnections;
    return true;
}

class WindowsMixer : public MixerSystem {
public:
    uint32_t device_count() override { return mixerGetNumDevs(); }

    uintptr_t open() override
    {
        HMIXER mixer = nullptr;
        // CALLBACK_WINDOW makes the third argument a window handle, so change notices arrive as
        // window messages in that window's message loop.
        if (mixerOpen(&mixer, 0, (DWORD_PTR)GetMainHwnd(), 0, CALLBACK_WINDOW) != MMSYSERR_NOERROR) return 0;
        return (uintptr_t)mixer;
    }

    void close(uintptr_t mixer) override { mixerClose((HMIXER)mixer); }

    std::string name(uintptr_t mixer) override
    {
        MIXERCAPSA caps = {};
        // This function takes either a device number or an open handle in its first argument,
        // hence the cast.
        if (mixerGetDevCapsA((UINT_PTR)mixer, &caps, sizeof caps) != MMSYSERR_NOERROR) return {};
        // The length is bounded by the array, so a name that fills it without a terminator is not
        // read past its end.
        return std::string(caps.szPname, strnlen(caps.szPname, sizeof caps.szPname));
    }

    bool destination_line(uintptr_t mixer, uint32_t component_type, MixerLine* out) override
    {
        // Searching by component type yields the first line of that type.
        MIXERLINEA line = {};
        line.dwComponentType = component_type;
        return line_info(mixer, &line, MIXER_GETLINEINFOF_COMPONENTTYPE, out);
    }

    bool source_line(uintptr_t mixer, uint32_t destination, uint32_t source, MixerLine* out) override
    {
        MIXERLINEA line = {};
        // The source is an index below the destination's connection count, not a line id.
        line.dwDestination = destination;
        line.dwSource = source;
        return line_info(mixer, &line, MIXER_GETLINEINFOF_SOURCE, out);
    }

    bool line_by_id(uintptr_t mixer, uint32_t line_id, MixerLine* out) override
    {
        MIXERLINEA line = {};
        line.dwLineID = line_id;
        return line_info(mixer, &line, MIXER_GETLINEINFOF_LINEID, out);
    }

    bool line_control(uintptr_t mixer, uint32_t line_id, uint32_t control_type, MixerControl* out) override
    {
        MIXERCONTROLA control = {};
        control.cbStruct = sizeof control;
        MIXERLINECONTROLSA controls = {};
        controls.cbStruct = sizeof controls;
        controls.dwLineID = line_id;
        controls.dwControlType = control_type;
        // One control is asked for, by type, and the system writes it through pamxctrl into the
        // local above; cbmxctrl must give the size of that element.
        controls.cControls = 1;
        controls.cbmxctrl = sizeof control;
        controls.pamxctrl = &control;
        if (mixerGetLineControlsA(object_of(mixer), &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
            MMSYSERR_NOERROR)
            return false;
        out->id = control.dwControlID;
        out->minimum = control.Bounds.dwMinimum;
        out->maximum = control.Bounds.dwMaximum;
        // Zero for controls that are not lists, which get_values and set_values take as one value
        // per channel.
        out->items = control.cMultipleItems;
        return true;
    }

    bool get_values(uintptr_t mixer, uint32_t control_id, uint32_t channels, uint32_t items,
                    std::vector<uint32_t>* values) override
    {
        // The buffer must have its full size before its address goes into the details. Two
        // channels with no items need 2 values; one channel with 3 items needs 3.
        values->assign((size_t)channels * (items ? items : 1), 0);
        MIXERCONTROLDETAILS details = describe(control_id, channels, items, values->data());
        return mixerGetControlDetailsA(object_of(mixer), &details,
                                       MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
    }

    bool set_values(uintptr_t mixer, uint32_t control_id, uint32_t channels, uint32_t items,
                    const std::vector<uint32_t>& values) override
    {
        // The system takes a non-const pointer and reads as many values as the details announce.
        // The copy is brought to exactly that size: missing values become 0 and surplus ones are
        // dropped.
        std::vector<uint32_t> copy = values;
        copy.resize((size_t)channels * (items ? items : 1));
        MIXERCONTROLDETAILS details = describe(control_id, channels, items, copy.data());
        return mixerSetControlDetails(object_of(mixer), &details,
                                      MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
    }

    bool list_items(uintptr_t mixer, uint32_t control_id, uint32_t items, std::vector<MixerListItem>* list) override
    {
        std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts(items);
        MIXERCONTROLDETAILS details = describe(control_id, 1, items, texts.data());
        // Replaces the 32-bit size set by describe, since each element here is a whole text entry.
        details.cbDetails = sizeof(MIXERCONTROLDETAILS_LISTTEXTA);
        if (mixerGetControlDetailsA(object_of(mixer), &details,
                                    MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT) != MMSYSERR_NOERROR)
            return false;
        // Cleared only after the query succeeded, so a failure leaves the caller's list as it was.
        list->clear();
        // For MUX and MIXER lists dwParam1 holds the id of the source line that the entry stands
        // for.
        for (const MIXERCONTROLDETAILS_LISTTEXTA& text : texts)
            list->push_back({text.dwParam1, std::string(text.szName, strnlen(text.szName, sizeof text.szName))});
        return true;
    }

private:
    // Volumes (unsigned) and mutes and list entries (booleans) are all one
    // 32-bit value each.
    static MIXERCONTROLDETAILS describe(uint32_t control_id, uint32_t channels, uint32_t items, void* data)
    {
        // Only the address of the data is stored, so the caller's buffer must outlive the system
        // call that uses the block.
        MIXERCONTROLDETAILS details = {};
        details.cbStruct = sizeof details;
        details.dwControlID = control_id;
        details.cChannels = channels;
        details.cMultipleItems = items;
        details.cbDetails = sizeof(DWORD);
        details.paDetails = data;
        return details;
    }
};

}  // namespace

MixerSystem& SystemMixer()
{
    static WindowsMixer mixer;
    return mixer;
}
