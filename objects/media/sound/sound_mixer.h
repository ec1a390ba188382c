// The state of the Sound object's mixer: which controls of mixer 0 exist,
// their ranges, and the reading and writing of mutes, volumes and recording
// source selections in the script's terms (booleans and percentages).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objects/media/sound/mixer_system.h"

// Control indices, shared with the script members and their events.
enum SoundControl {
    kSoundMasterMute, kSoundMasterVolume, kSoundWaveMute, kSoundWaveVolume, kSoundMidiMute, kSoundMidiVolume,
    kSoundCDMute, kSoundCDVolume, kSoundLineInMute, kSoundLineInVolume, kSoundMicrophoneMute,
    kSoundMicrophoneVolume,
    kSoundRecordMicrophoneSelect, kSoundRecordMicrophoneVolume, kSoundRecordLineInSelect, kSoundRecordLineInVolume,
    kSoundControlCount
};

enum class SoundControlKind { Mute, Volume, Select };
SoundControlKind SoundControlKindOf(int index);

// A percentage of the control's range and back, in whole numbers.
int64_t VolumePercent(uint32_t raw, uint32_t minimum, uint32_t maximum);
uint32_t VolumeRaw(int32_t percent, uint32_t minimum, uint32_t maximum);

struct MixerControlRecord {
    bool present = false;
    uint32_t id = 0;
    uint32_t channels = 0;
    uint32_t minimum = 0;
    uint32_t maximum = 0;
};

struct RecordingSelectorRecord {
    bool present = false;
    uint32_t id = 0;
    uint32_t type = 0;  // kMixerControlMux or kMixerControlMixer
    uint32_t items = 0;
    uint32_t item = 0;  // the source's entry
};

class SoundMixer {
public:
    bool is_open() const { return mixer_ != 0; }
    uintptr_t handle() const { return mixer_; }
    const std::string& name() const { return name_; }

    // Opens mixer 0 and finds its controls; false (and closed) when there is
    // no mixer or it cannot be opened.
    bool open(MixerSystem& system);
    // Closes the mixer and forgets every control.
    void close();

    bool present(int index) const;
    bool read_mute(int index, bool* on) const;
    void write_mute(int index, bool on) const;
    // One percentage for a mono line, [left, right] for a stereo one.
    bool read_volume(int index, std::vector<int64_t>* percents) const;
    void write_volume(int index, int32_t left, int32_t right) const;
    bool read_select(int index, bool* on) const;
    void write_select(int index, bool on) const;

    // The control indices whose events a change of the control fires, in
    // firing order; none unless the notice is from this mixer.
    std::vector<int> events_for_change(uintptr_t mixer, uint32_t control_id) const;

private:
    MixerControlRecord find_control(uint32_t destination, uint32_t source, uint32_t control_type) const;
    RecordingSelectorRecord find_selector(uint32_t source, const char* text) const;
    const RecordingSelectorRecord* selector(int index) const;
    uint32_t volume_channels(int index) const;

    MixerSystem* system_ = nullptr;
    uintptr_t mixer_ = 0;
    std::string name_;
    MixerControlRecord controls_[kSoundControlCount];  // selects keep theirs below
    RecordingSelectorRecord microphone_selector_;
    RecordingSelectorRecord line_in_selector_;
};
