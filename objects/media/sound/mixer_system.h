// The system's audio mixer as the Sound object sees it: device 0, its lines,
// their controls and the controls' values. The Windows mixer sits behind it
// in the player; tests put a simulated mixer in its place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Component types of destination and source lines.
enum : uint32_t {
    kMixerDestinationSpeakers = 0x00000004,
    kMixerDestinationWaveIn = 0x00000007,
    kMixerSourceSynthesizer = 0x00001004,
    kMixerSourceCompactDisc = 0x00001005,
    kMixerSourceMicrophone = 0x00001003,
    kMixerSourceLine = 0x00001002,
    kMixerSourceWaveOut = 0x00001008,
};

// Control types.
enum : uint32_t {
    kMixerControlMute = 0x20010002,
    kMixerControlVolume = 0x50030001,
    kMixerControlMux = 0x71010001,
    kMixerControlMixer = 0x70010001,
};

struct MixerLine {
    uint32_t destination = 0;  // index of the destination line
    uint32_t line_id = 0;
    uint32_t component_type = 0;
    uint32_t channels = 0;
    uint32_t connections = 0;  // source lines of a destination
};

struct MixerControl {
    uint32_t id = 0;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
    uint32_t items = 0;  // entries of a list control (MUX, MIXER)
};

struct MixerListItem {
    uint32_t line_id = 0;
    std::string name;  // ANSI
};

class MixerSystem {
public:
    virtual ~MixerSystem() = default;
    virtual uint32_t device_count() = 0;
    // Opens device 0 with change notices to the main window; 0 on failure.
    virtual uintptr_t open() = 0;
    virtual void close(uintptr_t mixer) = 0;
    virtual std::string name(uintptr_t mixer) = 0;
    virtual bool destination_line(uintptr_t mixer, uint32_t component_type, MixerLine* line) = 0;
    virtual bool source_line(uintptr_t mixer, uint32_t destination, uint32_t source, MixerLine* line) = 0;
    virtual bool line_by_id(uintptr_t mixer, uint32_t line_id, MixerLine* line) = 0;
    virtual bool line_control(uintptr_t mixer, uint32_t line_id, uint32_t control_type, MixerControl* control) = 0;
    // Values of a control: `channels` values, or `items` values of a list
    // control (one channel). Volumes are unsigned, mutes and lists booleans.
    virtual bool get_values(uintptr_t mixer, uint32_t control_id, uint32_t channels, uint32_t items,
                            std::vector<uint32_t>* values) = 0;
    virtual bool set_values(uintptr_t mixer, uint32_t control_id, uint32_t channels, uint32_t items,
                            const std::vector<uint32_t>& values) = 0;
    virtual bool list_items(uintptr_t mixer, uint32_t control_id, uint32_t items,
                            std::vector<MixerListItem>* list) = 0;
};

// The system's mixer (Windows), or one without devices elsewhere.
MixerSystem& SystemMixer();
