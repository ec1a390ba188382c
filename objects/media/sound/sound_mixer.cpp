/*
 * Looks up the mutes, volumes and recording selectors of a mixer once, when it opens, and
 * afterwards reads and writes them by index. open() stores an id and range for a control it finds,
 * and the read and write methods check present() first, so a closed mixer or an absent control
 * gives false or no write. Volumes pass through VolumePercent and VolumeRaw on their way in and
 * out. events_for_change() takes the opposite path, from a control id in a notice back to indices.
 */
#include "objects/media/sound/sound_mixer.h"

namespace {

// The rows of kPlaces stand in SoundControl order because open() uses the control index as the row
// number. A control added to the enum needs its row at the same position, or the controls after it
// are looked up on the wrong lines.
struct ControlPlace {
    uint32_t destination;
    uint32_t source;  // 0: the destination line itself
    uint32_t control_type;
};

// Where each control index lives; the selects (12, 14) are found apart.
const ControlPlace kPlaces[kSoundControlCount] = {
    {kMixerDestinationSpeakers, 0, kMixerControlMute},
    {kMixerDestinationSpeakers, 0, kMixerControlVolume},
    {kMixerDestinationSpeakers, kMixerSourceWaveOut, kMixerControlMute},
    {kMixerDestinationSpeakers, kMixerSourceWaveOut, kMixerControlVolume},
    {kMixerDestinationSpeakers, kMixerSourceSynthesizer, kMixerControlMute},
    {kMixerDestinationSpeakers, kMixerSourceSynthesizer, kMixerControlVolume},
    {kMixerDestinationSpeakers, kMixerSourceCompactDisc, kMixerControlMute},
    {kMixerDestinationSpeakers, kMixerSourceCompactDisc, kMixerControlVolume},
    {kMixerDestinationSpeakers, kMixerSourceLine, kMixerControlMute},
    {kMixerDestinationSpeakers, kMixerSourceLine, kMixerControlVolume},
    {kMixerDestinationSpeakers, kMixerSourceMicrophone, kMixerControlMute},
    {kMixerDestinationSpeakers, kMixerSourceMicrophone, kMixerControlVolume},
    {0, 0, 0},
    {kMixerDestinationWaveIn, kMixerSourceMicrophone, kMixerControlVolume},
    {0, 0, 0},
    {kMixerDestinationWaveIn, kMixerSourceLine, kMixerControlVolume},
};

}  // namespace

// Below index 12 even numbers are mutes and odd ones volumes, so 4 is Mute and 5 is Volume. From
// 12 on that pairing ends: 12 and 14 are caught by the first test, and 13 and 15 fall through to
// Volume.
SoundControlKind SoundControlKindOf(int index)
{
    if (index == kSoundRecordMicrophoneSelect || index == kSoundRecordLineInSelect) return SoundControlKind::Select;
    if (index < kSoundRecordMicrophoneSelect && index % 2 == 0) return SoundControlKind::Mute;
    return SoundControlKind::Volume;
}

// A control whose range is empty reads as 0 rather than dividing by zero.
int64_t VolumePercent(uint32_t raw, uint32_t minimum, uint32_t maximum)
{
    // The difference is taken in signed 64 bits, so a raw value below the minimum gives a negative
    // percentage instead of wrapping around.
    int64_t span = (int64_t)maximum - (int64_t)minimum;
    if (span == 0) return 0;
    // Multiplying before dividing keeps the fraction until the end: 32767 of 0 to 65535 is 3276700
    // / 65535, cut to 49. Dividing first would give 0 for each value below the maximum.
    return ((int64_t)raw - (int64_t)minimum) * 100 / span;
}

// The division drops the fraction, so a value can come back one lower: 50 percent of 0 to 65535
// becomes 32767, which reads as 49. The percentage is not clamped; -10 in the range 100 to 200
// gives 90.
uint32_t VolumeRaw(int32_t percent, uint32_t minimum, uint32_t maximum)
{
    int64_t span = (int64_t)maximum - (int64_t)minimum;
    return (uint32_t)((int64_t)minimum + span * percent / 100);
}

// The system is kept by pointer and must outlive the open mixer, since later reads, writes and
// close() go through it.
bool SoundMixer::open(MixerSystem& system)
{
    // Closing first releases a mixer opened earlier and clears its records, so a failed open
    // leaves the object closed and empty.
    close();
    if (system.device_count() == 0) return false;
    uintptr_t mixer = system.open();
    if (!mixer) return false;
    // system_ and mixer_ must be set before the lookups below, which call through them.
    system_ = &system;
    mixer_ = mixer;
    name_ = system.name(mixer);
    for (int i = 0; i < kSoundControlCount; ++i) {
        // The selects keep the default record here, with present false; their state goes into the
        // two selector records instead.
        if (SoundControlKindOf(i) == SoundControlKind::Select) continue;
        controls_[i] = find_control(kPlaces[i].destination, kPlaces[i].source, kPlaces[i].control_type);
    }
    microphone_selector_ = find_selector(kMixerSourceMicrophone, "Microphone");
    line_in_selector_ = find_selector(kMixerSourceLine, "Line In");
    return true;
}

// Assigning a fresh object resets the handle to 0 along with the records, so a second close() does
// not close the handle again.
void SoundMixer::close()
{
    if (mixer_) system_->close(mixer_);
    *this = SoundMixer();
}

// A miss at any step returns the default record, whose present flag is false. On success the
// channel count comes from the line and the range from the control.
MixerControlRecord SoundMixer::find_control(uint32_t destination, uint32_t source, uint32_t control_type) const
{
    MixerControlRecord record;
    MixerLine line;
    if (!system_->destination_line(mixer_, destination, &line)) return record;
    if (source) {
        // The index and the count are copied out because source_line() writes into the same line
        // variable, which would otherwise change the loop's bound and its destination.
        uint32_t destination_index = line.destination;
        uint32_t connections = line.connections;
        bool found = false;
        // The loop stops at the first match, leaving line filled with that source for the control
        // lookup and the channel count below.
        for (uint32_t s = 0; s < connections && !found; ++s)
            found = system_->source_line(mixer_, destination_index, s, &line) && line.component_type == source;
        if (!found) return record;
    }
    MixerControl control;
    if (!system_->line_control(mixer_, line.line_id, control_type, &control)) return record;
    record.present = true;
    record.id = control.id;
    record.channels = line.channels;
    record.minimum = control.minimum;
    record.maximum = control.maximum;
    return record;
}

// Finds the selector control on the recording line, a MUX if there is one and otherwise a MIXER,
// and then the entry that stands for the source. When no entry matches, item stays 0 and the first
// entry is used.
RecordingSelectorRecord SoundMixer::find_selector(uint32_t source, const char* text) const
{
    RecordingSelectorRecord record;
    MixerLine wave_in;
    if (!system_->destination_line(mixer_, kMixerDestinationWaveIn, &wave_in)) return record;
    MixerControl control;
    if (system_->line_control(mixer_, wave_in.line_id, kMixerControlMux, &control)) record.type = kMixerControlMux;
    else if (system_->line_control(mixer_, wave_in.line_id, kMixerControlMixer, &control))
        record.type = kMixerControlMixer;
    else return record;
    if (control.items == 0) return record;
    record.id = control.id;
    record.items = control.items;

    std::vector<MixerListItem> list;
    // A failed list query is not fatal: with an empty list both searches are skipped and the entry
    // stays 0.
    if (!system_->list_items(mixer_, control.id, control.items, &list)) list.clear();
    bool found = false;
    for (size_t i = 0; i < list.size() && !found; ++i) {
        MixerLine line;
        if (system_->line_by_id(mixer_, list[i].line_id, &line) && line.component_type == source) {
            record.item = (uint32_t)i;
            found = true;
        }
    }
    // The text is compared only when no entry's line had the wanted type, and the match is exact,
    // including case.
    for (size_t i = 0; i < list.size() && !found; ++i) {
        if (list[i].name == text) {
            record.item = (uint32_t)i;
            found = true;
        }
    }
    // The entry comes from the list but indexes the control's values, so it has to lie below the
    // item count: entry 2 of a control with 2 items counts as absent.
    record.present = record.item < record.items;
    return record;
}

// Null tells present() to look in controls_ instead. read_select() and write_select() dereference
// the result, so they need one of the two select indices.
const RecordingSelectorRecord* SoundMixer::selector(int index) const
{
    if (index == kSoundRecordMicrophoneSelect) return &microphone_selector_;
    if (index == kSoundRecordLineInSelect) return &line_in_selector_;
    return nullptr;
}

// The range test comes before the array access, so an index such as -1 or 16 is simply absent.
bool SoundMixer::present(int index) const
{
    if (!is_open() || index < 0 || index >= kSoundControlCount) return false;
    if (const RecordingSelectorRecord* s = selector(index)) return s->present;
    return controls_[index].present;
}

bool SoundMixer::read_mute(int index, bool* on) const
{
    if (!present(index)) return false;
    std::vector<uint32_t> values;
    // One value is requested for the whole line, not one per channel. On failure the caller's flag
    // is left untouched.
    if (!system_->get_values(mixer_, controls_[index].id, 1, 0, &values) || values.empty()) return false;
    *on = values[0] != 0;
    return true;
}

void SoundMixer::write_mute(int index, bool on) const
{
    if (!present(index)) return;
    system_->set_values(mixer_, controls_[index].id, 1, 0, {on ? 1u : 0u});
}

// A line without channels is treated as mono.
uint32_t SoundMixer::volume_channels(int index) const
{
    uint32_t channels = controls_[index].channels;
    return channels >= 2 ? 2 : 1;
}

// On failure percents keeps its earlier content, as it is cleared only after the values have
// arrived.
bool SoundMixer::read_volume(int index, std::vector<int64_t>* percents) const
{
    if (!present(index)) return false;
    const MixerControlRecord& c = controls_[index];
    uint32_t channels = volume_channels(index);
    std::vector<uint32_t> raw;
    if (!system_->get_values(mixer_, c.id, channels, 0, &raw) || raw.size() < channels) return false;
    percents->clear();
    for (uint32_t i = 0; i < channels; ++i) percents->push_back(VolumePercent(raw[i], c.minimum, c.maximum));
    return true;
}

void SoundMixer::write_volume(int index, int32_t left, int32_t right) const
{
    if (!present(index)) return;
    const MixerControlRecord& c = controls_[index];
    std::vector<uint32_t> raw = {VolumeRaw(left, c.minimum, c.maximum), VolumeRaw(right, c.minimum, c.maximum)};
    // A mono line keeps just the left value: 70 and 10 are sent as the raw value for 70 alone.
    raw.resize(volume_channels(index));
    system_->set_values(mixer_, c.id, (uint32_t)raw.size(), 0, raw);
}

bool SoundMixer::read_select(int index, bool* on) const
{
    if (!present(index)) return false;
    const RecordingSelectorRecord& s = *selector(index);
    std::vector<uint32_t> values;
    if (!system_->get_values(mixer_, s.id, 1, s.items, &values) || values.size() <= s.item) return false;
    *on = values[s.item] != 0;
    return true;
}

// A MIXER-type selector may take several sources, a MUX only one; taking a
// source on a MIXER clears the others first so it ends up alone as well.
void SoundMixer::write_select(int index, bool on) const
{
    if (!present(index)) return;
    const RecordingSelectorRecord& s = *selector(index);
    std::vector<uint32_t> values;
    // The values of all items are read first because they are written back as a whole; on a MUX
    // the other entries return unchanged.
    if (!system_->get_values(mixer_, s.id, 1, s.items, &values) || values.size() < s.items) return;
    // Clearing is limited to switching on. Switching a source off changes its own entry and leaves
    // the others selected.
    if (on && s.type == kMixerControlMixer) values.assign(values.size(), 0);
    values[s.item] = on ? 1 : 0;
    system_->set_values(mixer_, s.id, 1, s.items, values);
}

// The first match decides, in the order playback controls, selectors, recording volumes. An absent
// record must not be compared by id, since its id is the default 0.
std::vector<int> SoundMixer::events_for_change(uintptr_t mixer, uint32_t control_id) const
{
    if (!is_open() || mixer != mixer_) return {};
    for (int i = 0; i < kSoundRecordMicrophoneSelect; ++i)
        if (controls_[i].present && controls_[i].id == control_id) return {i};
    // Both sources usually share one selector control: a change of it may
    // concern either, so both hear of it.
    if ((line_in_selector_.present && line_in_selector_.id == control_id) ||
        (microphone_selector_.present && microphone_selector_.id == control_id))
        return {kSoundRecordLineInSelect, kSoundRecordMicrophoneSelect};
    if (controls_[kSoundRecordLineInVolume].present && controls_[kSoundRecordLineInVolume].id == control_id)
        return {kSoundRecordLineInVolume};
    if (controls_[kSoundRecordMicrophoneVolume].present && controls_[kSoundRecordMicrophoneVolume].id == control_id)
        return {kSoundRecordMicrophoneVolume};
    return {};
}
