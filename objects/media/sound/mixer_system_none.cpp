// Builds without a system mixer: no devices, so the Sound object stays closed.
#include "objects/media/sound/mixer_system.h"

namespace {

// Answers the mixer queries with zero, false or an empty string, so callers need no special case
// for platforms without a mixer. SystemMixer hands out one instance for the whole process.
class NoMixer : public MixerSystem {
public:
    uint32_t device_count() override { return 0; }
    // Zero is the interface's failure value, so a caller that checks it has no handle to pass on
    // or to close.
    uintptr_t open() override { return 0; }
    void close(uintptr_t) override {}
    std::string name(uintptr_t) override { return {}; }
    bool destination_line(uintptr_t, uint32_t, MixerLine*) override { return false; }
    bool source_line(uintptr_t, uint32_t, uint32_t, MixerLine*) override { return false; }
    bool line_by_id(uintptr_t, uint32_t, MixerLine*) override { return false; }
    bool line_control(uintptr_t, uint32_t, uint32_t, MixerControl*) override { return false; }
    bool get_values(uintptr_t, uint32_t, uint32_t, uint32_t, std::vector<uint32_t>*) override { return false; }
    bool set_values(uintptr_t, uint32_t, uint32_t, uint32_t, const std::vector<uint32_t>&) override { return false; }
    bool list_items(uintptr_t, uint32_t, uint32_t, std::vector<MixerListItem>*) override { return false; }
};

}  // namespace

MixerSystem& SystemMixer()
{
    // Built on the first call and kept until the process ends, so the reference stays valid.
    static NoMixer mixer;
    return mixer;
}
